/*
 * Checks encoding against known texts and decoding in both directions, then what decoding
 * tolerates (blanks and line breaks) and what it refuses. Decoding reports refusal by returning
 * false, and the bytes left behind are not examined then.
 */
#include "store/base64_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace table::base64_codec {
namespace {

// The buffer is sized beforehand because encode writes through a bare pointer; the end it returns
// gives the length to keep.
std::string encoded(std::string_view bytes) {
    std::string text(encodedSize(bytes.size()), '\0');
    text.resize(static_cast<std::size_t>(encode(bytes, text.data()) - text.data()));
    return text;
}

TEST(Base64Codec, BytesEncodeAndDecodeBack) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
        {"\xFB\xEF", "++8="},
    };
    std::string bytes = "what the last value left";  // one buffer for all, as the reader has
    for (const Case& c : cases) {
        EXPECT_EQ(encoded(c.bytes), c.text);
        ASSERT_TRUE(decode(c.text, bytes)) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    // All 256 byte values make 85 groups of three and one byte over, so the padded end is covered
    // too.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    std::string back;
    ASSERT_TRUE(decode(encoded(all), back));
    EXPECT_EQ(back, all);
}

// Before, between and inside groups, also after whole groups read four characters at a time.
TEST(Base64Codec, BlanksAndLineBreaksInsideAreSkipped) {
    for (const char* text :
         {" Zm9v\r\nYmFy\n\tZg==\n", "Zm9vYmFy\nZg==", "Zm9vYm Fy\tZ g=\r\n=", "Zm9vYmFyZg==\n"}) {
        std::string bytes;
        ASSERT_TRUE(decode(text, bytes)) << text;
        EXPECT_EQ(bytes, "foobarf") << text;
    }
}

TEST(Base64Codec, TextThatIsNotBase64IsRefused) {
    // "Zh==" has the right shape, but "h" is 33, binary 100001, and its low four bits belong to no
    // byte; they must be zero, as in "Zg==".
    for (const char* text :
         {"Zg", "Zg=", "Z===", "=Zg=", "Zg==Zg==", "Zm9v*", "Zm9-", "Zm_v", "Zh==", "Zm9=", "Zm8=x",
          "Zm9vZg=", "Zm9vZh==", "Zm9vYmFy=", "Zm9vYm*y"}) {
        std::string bytes;
        EXPECT_FALSE(decode(text, bytes)) << text;
    }
}

}  // namespace
}  // namespace table::base64_codec
