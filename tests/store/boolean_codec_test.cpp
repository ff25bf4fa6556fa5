/*
 * Pins down which words read as a boolean and that writing gives capitals.
 */
#include "store/boolean_codec.h"

#include <gtest/gtest.h>

namespace table::boolean_codec {
namespace {

TEST(BooleanCodec, TrueAndFalseReadInAnyCaseAndWriteInCapitals) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"TRUE", true},     {"FALSE", false},        {"true", true},
        {"False", false},   {"yes", std::nullopt},   {"1", std::nullopt},
        {"", std::nullopt}, {"TRUE ", std::nullopt}, {"Да", std::nullopt},
    };
    // Text that is no boolean gives nullopt instead of false; a trailing blank is enough for that,
    // as parse does not trim.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.value) << c.text;
    EXPECT_EQ(write(true), "TRUE");
    EXPECT_EQ(write(false), "FALSE");
}

}  // namespace
}  // namespace table::boolean_codec
