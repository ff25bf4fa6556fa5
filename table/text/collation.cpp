#include "text/collation.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "text/encoding.h"

namespace table {
namespace {

// The characters the summary may know, in groups from the most needed on: a group is left
// out, with every group after it, when the ranks of all the characters would not fit a byte.
struct CharacterRange {
    UChar32 first;
    UChar32 last;
};
constexpr CharacterRange kSummarised[] = {
    {0x20, 0x7E},    // printable ASCII
    {0x400, 0x45F},  // Cyrillic: Russian and its neighbours' letters
    {0xC0, 0xFF},    // Latin-1 letters
    {0x100, 0x17F},  // Latin Extended-A
    {0x460, 0x4FF},  // the rest of the Cyrillic block
    {0x180, 0x24F},  // Latin Extended-B
};

constexpr std::uint8_t kMostRanks = 255;

int sign(UCollationResult result) {
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// A collator that compares base letters only, for ranking them.
UCollator* primaryClone(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* clone = ucol_clone(collator, &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(clone, UCOL_PRIMARY);
    return clone;
}

// True when `c` has exactly one collation element with a base-letter weight, so that a text
// of such characters has one weight per character, in the characters' order.
bool hasOnePrimary(const UCollator* collator, UChar c) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* elements = ucol_openElements(collator, &c, 1, &status);
    if (U_FAILURE(status))
        return false;
    int primaries = 0;
    for (;;) {
        std::int32_t element = ucol_next(elements, &status);
        if (U_FAILURE(status) || element == UCOL_NULLORDER)
            break;
        // The second half of a long weight continues the element before it.
        bool continuation = (element & 0xC0) == 0xC0;
        if (!continuation && ucol_primaryOrder(element) != 0)
            ++primaries;
    }
    ucol_closeElements(elements);
    return U_SUCCESS(status) && primaries == 1;
}

// Every string a contraction or a context rule of the collator matches: a character in one
// of them does not always weigh the same.
std::vector<std::u16string> contextStrings(const UCollator* collator) {
    std::vector<std::u16string> strings;
    UErrorCode status = U_ZERO_ERROR;
    USet* contractions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
    if (U_SUCCESS(status)) {
        std::int32_t items = uset_getItemCount(contractions);
        for (std::int32_t i = 0; i < items; ++i) {
            UChar32 start = 0, end = 0;
            UChar buffer[64];
            status = U_ZERO_ERROR;
            std::int32_t length = uset_getItem(contractions, i, &start, &end, buffer, 64, &status);
            if (U_SUCCESS(status) && length > 0)
                strings.emplace_back(buffer, buffer + length);
        }
    }
    uset_close(contractions);
    return strings;
}

// UTF-8 of characters below U+0800, which stand alone in UTF-16.
std::string toUtf8(const std::u16string& text) {
    std::string utf8;
    for (char16_t c : text)
        appendUtf8(c, utf8);
    return utf8;
}

}  // namespace

std::shared_ptr<const Collation> Collation::of(const std::string& locale, Strength strength) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, Strength>, std::shared_ptr<const Collation>> built;
    std::lock_guard<std::mutex> lock(mutex);
    auto& collation = built[{locale, strength}];
    if (!collation)
        collation.reset(new Collation(locale, strength));
    return collation;
}

Collation::Collation(std::string locale, Strength strength)
    : locale_(std::move(locale)), strength_(strength) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale_.c_str(), &status);
    if (U_FAILURE(status)) {
        // ICU's data lacks even the root: compare code points, summarise nothing.
        collator_ = nullptr;
        return;
    }
    ucol_setStrength(collator_,
                     strength == Strength::caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
    buildRanks();
}

Collation::~Collation() {
    if (collator_ != nullptr)
        ucol_close(collator_);
}

int Collation::compare(std::string_view a, std::string_view b) const {
    if (collator_ == nullptr)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result =
        ucol_strcollUTF8(collator_, a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                         static_cast<std::int32_t>(b.size()), &status);
    return sign(result);
}

bool Collation::summarise(std::string_view text, unsigned char* out, std::size_t size,
                          std::size_t skip) const {
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        unsigned codePoint;
        if (byte < 0x80) {
            codePoint = byte;
            at += 1;
        } else if (byte >= 0xC2 && byte <= 0xDF && at + 1 < text.size() &&
                   (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            codePoint = (byte & 0x1Fu) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
            at += 2;
        } else {
            return false;
        }
        std::uint8_t rank = rank_[codePoint];
        if (rank == 0)
            return false;
        // Every character is looked at, also past the summary: one the summary does not know
        // could join the one before it into a letter of its own (и and a breve make й).
        if (skip > 0)
            --skip;
        else if (written < size)
            out[written++] = rank;
    }
    std::fill(out + written, out + size, 0);
    return true;
}

void Collation::buildRanks() {
    UCollator* primary = primaryClone(collator_);
    if (primary == nullptr)
        return;
    UErrorCode status = U_ZERO_ERROR;
    bool digitsJoin = ucol_getAttribute(collator_, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON;
    std::vector<std::u16string> context = contextStrings(collator_);
    auto comparePrimary = [&](UChar a, UChar b) {
        return sign(ucol_strcoll(primary, &a, 1, &b, 1));
    };
    for (std::size_t groups = std::size(kSummarised); groups > 0; --groups) {
        std::set<UChar> known;
        for (std::size_t g = 0; g < groups; ++g) {
            for (UChar32 c = kSummarised[g].first; c <= kSummarised[g].last; ++c) {
                auto unit = static_cast<UChar>(c);
                UChar none = 0;
                if (digitsJoin && c >= '0' && c <= '9')
                    continue;  // numeric collation weighs a run of digits as one number
                if (sign(ucol_strcoll(primary, &unit, 1, &none, 0)) != 0 &&
                    hasOnePrimary(collator_, unit))
                    known.insert(unit);
            }
        }
        // A contraction made only of known characters would weigh them otherwise.
        for (const std::u16string& s : context) {
            if (std::all_of(s.begin(), s.end(), [&](char16_t c) { return known.count(c) > 0; })) {
                for (char16_t c : s)
                    known.erase(c);
            }
        }
        std::vector<UChar> sorted(known.begin(), known.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](UChar a, UChar b) { return comparePrimary(a, b) < 0; });
        std::array<std::uint8_t, 0x800> ranks{};
        unsigned rank = 0;
        for (std::size_t i = 0; i < sorted.size() && rank <= kMostRanks; ++i) {
            if (i == 0 || comparePrimary(sorted[i - 1], sorted[i]) != 0)
                ++rank;
            ranks[sorted[i]] = static_cast<std::uint8_t>(rank);
        }
        if (rank <= kMostRanks) {
            rank_ = ranks;
            break;
        }
    }
    ucol_close(primary);
    if (!summariesAgreeWithCollation())
        rank_.fill(0);
}

bool Collation::summariesAgreeWithCollation() const {
    // Short texts drawn from the known characters, put in the collation's order: their
    // summaries must not go down anywhere. A check that costs a millisecond once per
    // collation, against a rule of some locale that the ranks above do not see.
    std::vector<char16_t> known;
    for (std::size_t c = 0; c < rank_.size(); ++c) {
        if (rank_[c] != 0)
            known.push_back(static_cast<char16_t>(c));
    }
    if (known.empty())
        return true;
    std::mt19937 random(1);
    std::vector<std::string> texts;
    for (char16_t c : known)
        texts.push_back(toUtf8(std::u16string(1, c)));
    for (int i = 0; i < 600; ++i) {
        std::u16string text;
        for (std::size_t length = 2 + random() % 3; text.size() < length;)
            text += known[random() % known.size()];
        texts.push_back(toUtf8(text));
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
    constexpr std::size_t kChecked = 4;
    std::array<unsigned char, kChecked> before{}, summary{};
    for (const std::string& text : texts) {
        if (!summarise(text, summary.data(), kChecked) || summary < before)
            return false;
        before = summary;
    }
    return true;
}

}  // namespace table
