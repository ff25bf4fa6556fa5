/*
 * Checks, cuts and case-folds UTF-8 text, reading it with ICU's macros. foldCase and
 * foldedTextMatches both run on forEachFolded, so a key built by the one splits into the same
 * pieces when the other compares a text with it. ASCII letters are folded by arithmetic, two-byte
 * code points by a table filled on first use, and longer ones by a call to ICU.
 */
#include "text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace table {

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t length = static_cast<std::int32_t>(text.size());
    // ICU's macros index with 32 bits, so a longer text is reported as not valid before the
    // narrowed length is used.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character. The cut falls on the lead byte after
        // the last wanted character, so none is split: "Анна" with 2 stops at offset 4.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == characters)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

namespace {

// The full case folding of one code point, as UTF-8: at most three code points.
struct FoldedCodePoint {
    // Three code points of at most four bytes each.
    char bytes[12];
    std::uint8_t length;

    // Points into this object, so it must not outlive it.
    std::string_view view() const { return {bytes, length}; }
};

FoldedCodePoint foldWithIcu(UChar32 c) {
    UChar source[2];
    std::int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, c);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t foldedLength =
        u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
    FoldedCodePoint result{};
    // A code point ICU fails to fold stands for itself.
    if (U_FAILURE(status)) {
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(result.bytes, length, c);
        result.length = static_cast<std::uint8_t>(length);
        return result;
    }
    std::int32_t length = 0;
    for (std::int32_t i = 0; i < foldedLength;) {
        UChar32 out;
        U16_NEXT_UNSAFE(folded, i, out);
        U8_APPEND_UNSAFE(result.bytes, length, out);
    }
    result.length = static_cast<std::uint8_t>(length);
    return result;
}

// Two-byte UTF-8 covers Latin supplements, Greek and Cyrillic: their foldings are looked
// up, built once; rarer scripts ask ICU per code point.
constexpr UChar32 kTableEnd = 0x800;

// `c` must be below kTableEnd. The table never changes once built, so the reference stays good.
const FoldedCodePoint& foldTwoByte(UChar32 c) {
    static const std::vector<FoldedCodePoint> table = [] {
        std::vector<FoldedCodePoint> folds(kTableEnd);
        for (UChar32 cp = 0; cp < kTableEnd; ++cp)
            folds[static_cast<std::size_t>(cp)] = foldWithIcu(cp);
        return folds;
    }();
    return table[static_cast<std::size_t>(c)];
}

// Calls emit(folded bytes) for each code point of `text`, in order, until emit returns
// false; returns false then, true at the end of the text.
template <class Emit>
bool forEachFolded(std::string_view text, Emit&& emit) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            char lower =
                s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : static_cast<char>(s[i]);
            ++i;
            // The piece lies in a local variable: emit must use or copy it before returning.
            if (!emit(std::string_view(&lower, 1)))
                return false;
            continue;
        }
        // U8_NEXT moves `i` past the bytes it reads, so the start is kept to pass on an ill-formed
        // sequence unchanged.
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        bool more;
        if (c < 0) {
            more = emit(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else if (c < kTableEnd) {
            more = emit(foldTwoByte(c).view());
        } else {
            FoldedCodePoint folded = foldWithIcu(c);
            more = emit(folded.view());
        }
        if (!more)
            return false;
    }
    return true;
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    forEachFolded(text, [&](std::string_view piece) {
        folded.append(piece);
        return true;
    });
    return folded;
}

bool foldedTextMatches(std::string_view text, std::string_view foldedKey, bool prefix) {
    std::size_t at = 0;  // bytes of the key matched so far
    bool matched = true;
    forEachFolded(text, [&](std::string_view piece) {
        std::string_view rest = foldedKey.substr(at);
        // The key may end inside a piece: "ß" folds to "ss", and the key "s" is a prefix of that.
        if (prefix && rest.size() <= piece.size()) {
            // The key ends within this piece: nothing after it matters.
            matched = piece.starts_with(rest);
            at = foldedKey.size();
            return false;
        }
        // Also fails when the key is used up and the text goes on.
        if (!rest.starts_with(piece)) {
            matched = false;
            return false;
        }
        at += piece.size();
        return true;
    });
    // A text that ends early leaves `at` short: "an" against "anna" stops at 2 of 4. A prefix
    // match has set it to the full size.
    return matched && at == foldedKey.size();
}

}  // namespace table
