/*
 * Checks the base64 codec in both directions against known pairs and all 256 byte values, then the
 * decoder alone on text it must skip over or refuse.
 */
#include "store/base64_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace table::base64_codec {
namespace {

// The buffer gets encodedSize characters up front, and the end pointer that encode returns trims
// it to what was written.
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
    for (const Case& c : cases) {
        EXPECT_EQ(encoded(c.bytes), c.text);
        std::string bytes;
        ASSERT_TRUE(decode(c.text, bytes)) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    std::string back;
    ASSERT_TRUE(decode(encoded(all), back));
    EXPECT_EQ(back, all);
}

TEST(Base64Codec, BlanksAndLineBreaksInsideAreSkipped) {
    std::string bytes;
    ASSERT_TRUE(decode(" Zm9v\r\nYmFy\n\tZg==\n", bytes));
    EXPECT_EQ(bytes, "foobarf");
}

TEST(Base64Codec, TextThatIsNotBase64IsRefused) {
    // Unused low bits must be zero: h is 33, binary 100001, so Zh== leaves 0001 over after one
    // byte. Padding must complete a group of four and end the text.
    for (const char* text : {"Zg", "Zg=", "Z===", "=Zg=", "Zg==Zg==", "Zm9v*", "Zm9-", "Zm_v",
                             "Zh==", "Zm9=", "Zm8=x"}) {
        std::string bytes;
        EXPECT_FALSE(decode(text, bytes)) << text;
    }
}

}  // namespace
}  // namespace table::base64_codec
