/*
 * Checks toInt32 through two tables, one of values that must convert and one of values that must
 * throw EVariantError with an exact text.
 */
#include "store/variant.h"

#include <gtest/gtest.h>

#include "expect_throw.h"
#include "store/errors.h"

namespace table {
namespace {

TEST(VariantTest, ToInt32ConvertsAndRoundsHalfToEven) {
    struct Case {
        Variant value;
        // The literal 2147483648 does not fit an int, so the lowest value is reached by
        // subtraction.
        std::int32_t expected;
    } cases[] = {
        {Variant(6), 6},
        {Variant(std::int64_t{-2147483648LL}), -2147483647 - 1},
        {Variant(2147483647), 2147483647},
        {Variant(2.5), 2},
        {Variant(3.5), 4},
        {Variant(-2.5), -2},
        {Variant(-0.4), 0},
        {Variant(1.6), 2},
        {Variant("42"), 42},
        {Variant("-7"), -7},
        {Variant(Decimal{250, 2}), 2},
        {Variant(Decimal{350, 2}), 4},
        {Variant(Decimal{-250, 2}), -2},
        {Variant(Decimal{251, 2}), 3},
        {Variant(Decimal{-149, 2}), -1},
        {Variant(Decimal{-7, 0}), -7},
        {Variant(Decimal{500000000000000001, 18}), 1},
        {Variant(Decimal{214748364749, 2}), 2147483647},
        {Variant(Decimal{214748364650, 2}), 2147483646},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value.toString();
    }
}

TEST(VariantTest, ToInt32RejectsWithExactMessages) {
    struct Case {
        Variant value;
        const char* message;
    } cases[] = {
        {Variant(), "Could not convert variant of type (Null) into type (Integer)"},
        {Variant("best"), "Could not convert variant of type (String) into type (Integer)"},
        {Variant(""), "Could not convert variant of type (String) into type (Integer)"},
        {Variant(std::int64_t{2147483648LL}),
         "Variant overflow while converting variant of type (Int64) into type (Integer)"},
        {Variant(-2147483649.0),
         "Variant overflow while converting variant of type (Double) into type (Integer)"},
        {Variant(1e300),
         "Variant overflow while converting variant of type (Double) into type (Integer)"},
        {Variant("99999999999"),
         "Variant overflow while converting variant of type (String) into type (Integer)"},
        {Variant(Decimal{214748364750, 2}),
         "Variant overflow while converting variant of type (FMTBcd) into type (Integer)"},
        {Variant(Decimal{-214748364851, 2}),
         "Variant overflow while converting variant of type (FMTBcd) into type (Integer)"},
    };
    for (const Case& c : cases) {
        // The lambda delays the conversion so that it throws inside the helper.
        testing_support::expectThrowWithMessage<EVariantError>([&] { toInt32(c.value); }, c.message,
                                                               c.value.toString());
    }
}

}  // namespace
}  // namespace table
