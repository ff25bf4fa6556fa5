// The lengths of the texts that fold to a key: a case-blind search passes over every text of
// another length, so a length left out loses a match.

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <string>

#include "text/fold_lengths.h"
#include "text/utf8.h"

namespace {

using table::foldCase;
using table::lengthsFoldingTo;

std::string utf8Of(UChar32 c) {
    char bytes[4];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    return {bytes, static_cast<std::size_t>(length)};
}

// Every code point, alone and between letters whose folding keeps their length.
TEST(FoldLengths, EveryCodePointHasItsLengthAmongThoseOfItsFolding) {
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c))
            continue;
        const std::string text = "A" + utf8Of(c) + "Я";
        const std::string folded = foldCase(text);
        std::optional<table::TextLengths> lengths = lengthsFoldingTo(folded);
        ASSERT_TRUE(lengths) << std::hex << c;
        ASSERT_TRUE((*lengths)[text.size()]) << std::hex << c << " folds to " << folded;
    }
}

TEST(FoldLengths, TextsOfSeveralChangesAndTheLengthsLeftOut) {
    const struct {
        const char* text;
        const char* key;  // folds as the text does
        std::size_t notALength;
    } cases[] = {
        {"te\u017Ft2", "TEST2", 4},          // LATIN SMALL LETTER LONG S: 2 bytes fold to 1
        {"\u212A\u212Aey", "KKEY", 5},       // KELVIN SIGN: 3 bytes to 1, twice
        {"Straße", "STRASSE", 6},            // ß: 2 bytes to 2; no s comes from fewer bytes
        {"STRA\u1E9E\u017F", "strasss", 6},  // ẞ: 3 bytes to 2
        {"\uFB03x", "FFIX", 3},              // LATIN SMALL LIGATURE FFI: 3 bytes to 3
        {"ЁЛКИН", "ёлкин", 9},
        {"ᲀ", "В", 4},  // CYRILLIC SMALL LETTER ROUNDED VE: 3 bytes to 2
        {"ΐ", "ΐ", 1},    // one code point of two bytes folds to three of six
    };
    for (const auto& c : cases) {
        const std::string folded = foldCase(c.key);
        ASSERT_EQ(foldCase(c.text), folded) << c.text;
        std::optional<table::TextLengths> lengths = lengthsFoldingTo(folded);
        ASSERT_TRUE(lengths) << c.key;
        EXPECT_TRUE((*lengths)[std::string(c.text).size()]) << c.text;
        EXPECT_TRUE((*lengths)[std::string(c.key).size()]) << c.key;
        EXPECT_FALSE((*lengths)[c.notALength]) << c.key << " " << c.notALength;
    }
    EXPECT_FALSE(lengthsFoldingTo(std::string(table::kMostFoldLengths / 4, 'a')));
    EXPECT_TRUE(lengthsFoldingTo(std::string(table::kMostFoldLengths / 4 - 1, 'a')));
}

}  // namespace
