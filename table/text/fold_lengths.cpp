#include "text/fold_lengths.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/utf8.h>

#include <array>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace table {
namespace {

// A code point whose folding is longer or shorter than itself, in UTF-8 bytes.
struct LengthChange {
    std::string folded;
    std::size_t length;  // the code point's own
};

// Every code point that folds to a text of another length, by the first byte of that text.
// Code points that case folding leaves alone, or maps to one of their own length, keep a
// text's length and need no entry.
const std::array<std::vector<LengthChange>, 256>& lengthChanges() {
    static const std::array<std::vector<LengthChange>, 256> changes = [] {
        std::array<std::vector<LengthChange>, 256> byFirstByte;
        // Changes_When_Casefolded asks of a code point's decomposition, which folding may
        // leave alone where it changes the code point itself (U+01F0 folds to j and a caron):
        // the code points that any case mapping changes hold those too.
        UErrorCode status = U_ZERO_ERROR;
        USet* folding = uset_openEmpty();
        USet* mapped = uset_openEmpty();
        uset_applyIntPropertyValue(folding, UCHAR_CHANGES_WHEN_CASEFOLDED, 1, &status);
        uset_applyIntPropertyValue(mapped, UCHAR_CHANGES_WHEN_CASEMAPPED, 1, &status);
        uset_addAll(folding, mapped);
        uset_close(mapped);
        const std::int32_t ranges = U_SUCCESS(status) ? uset_getRangeCount(folding) : 0;
        for (std::int32_t r = 0; r < ranges; ++r) {
            UChar32 first = 0, last = 0;
            uset_getItem(folding, r, &first, &last, nullptr, 0, &status);
            for (UChar32 c = first; c <= last; ++c) {
                char bytes[4];
                std::int32_t length = 0;
                U8_APPEND_UNSAFE(bytes, length, c);
                std::string folded =
                    foldCase(std::string_view(bytes, static_cast<std::size_t>(length)));
                if (folded.size() == static_cast<std::size_t>(length))
                    continue;
                auto firstByte = static_cast<unsigned char>(folded[0]);
                byFirstByte[firstByte].push_back(
                    {std::move(folded), static_cast<std::size_t>(length)});
            }
        }
        uset_close(folding);
        return byFirstByte;
    }();
    return changes;
}

}  // namespace

std::optional<TextLengths> lengthsFoldingTo(std::string_view foldedKey) {
    if (foldedKey.size() > kMostFoldLengths / 4 - 1)
        return std::nullopt;
    const auto& changes = lengthChanges();
    // reach[i]: the lengths of texts that fold to the key's first i bytes. A text folds piece
    // by piece, one code point to one piece of the key: a piece of its own length, which counts
    // as one byte for each of its bytes, or one of the changes.
    std::vector<TextLengths> reach(foldedKey.size() + 1);
    reach[0].set(0);
    for (std::size_t i = 0; i < foldedKey.size(); ++i) {
        if (reach[i].none())
            continue;
        reach[i + 1] |= reach[i] << 1;
        for (const LengthChange& change : changes[static_cast<unsigned char>(foldedKey[i])]) {
            if (foldedKey.substr(i).starts_with(change.folded))
                reach[i + change.folded.size()] |= reach[i] << change.length;
        }
    }
    return reach.back();
}

}  // namespace table
