// Exact decimals: held as whole numbers of the field's smallest unit, written with its
// decimals, refused with their reason; Locate converts its key as setting the field would and
// compares decimals.

#include "store/kinds/decimal_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"

namespace table::decimal_kind {
namespace {

// Each text goes through parse, and the result is checked three ways: its units, its written form
// and its fit. "1234.5" with two decimals is padded to 123450 units and written "1234.50", so the
// written form may differ from the text read. Leading zeros take no width: "007.25" fits a width
// of 3 as the digits 725.
TEST(DecimalKind, ValuesAreHeldExactlyAndWrittenWithTheFieldsDecimals) {
    struct Case {
        const char* text;
        int width, decimals;
        std::int64_t unscaled;
        const char* written;
    } cases[] = {
        {"1234.50", 10, 2, 123450, "1234.50"},
        {"1234.10", 10, 2, 123410, "1234.10"},
        {"1234.5", 10, 2, 123450, "1234.50"},
        {"1234", 10, 2, 123400, "1234.00"},
        {"-0.05", 10, 2, -5, "-0.05"},
        {"0", 3, 2, 0, "0.00"},
        {"007.25", 3, 2, 725, "7.25"},
        {"-12", 4, 0, -12, "-12"},
        {"99999999.99", 10, 2, 9999999999, "99999999.99"},
        {"999999999999999999", 30, 0, 999999999999999999, "999999999999999999"},
        {"0.000000000000000001", 18, 18, 1, "0.000000000000000001"},
    };
    for (const Case& c : cases) {
        Decimal value;
        // A refusal ends the test here, since the checks below read the value that parse fills in.
        ASSERT_EQ(parse(c.text, c.width, c.decimals, value), Status::ok) << c.text;
        EXPECT_EQ(value, (Decimal{c.unscaled, c.decimals})) << c.text;
        EXPECT_EQ(toString(value), c.written) << c.text;
        EXPECT_TRUE(fitsWidth(value, c.width)) << c.text;
    }
}

// Width counts digits, not the sign or the point: -99999999.99 has ten digits and fits 10, while
// 100000000.00 has eleven and does not. A lone zero before the point is free, so 0.01 fits a width
// of 2. A width of 30 still allows no more than 18 digits, which is why 10^18 is refused there.
// INT64_MIN is included because its negation does not fit in 64 bits.
TEST(DecimalKind, AValueFitsAWidthWhenItsWrittenFormWouldParse) {
    const struct {
        Decimal value;
        int width;
        bool fits;
    } cases[] = {
        {{9999999999, 2}, 10, true},
        {{10000000000, 2}, 10, false},
        {{-9999999999, 2}, 10, true},
        {{-10000000000, 2}, 10, false},
        {{0, 2}, 2, true},
        {{1, 2}, 2, true},
        {{100, 2}, 2, false},
        {{999999999999999999, 0}, 30, true},
        {{1000000000000000000, 0}, 30, false},
        {{INT64_MIN, 0}, 30, false},
        {{INT64_MAX, 18}, 18, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitsWidth(c.value, c.width), c.fits) << toString(c.value) << " " << c.width;
        Decimal parsed;
        // Holds fitsWidth and parse to the same answer; parsing at the value's own scale means
        // that a refusal can come from the digits alone.
        EXPECT_EQ(parse(toString(c.value), c.width, c.value.scale, parsed) == Status::ok, c.fits)
            << toString(c.value) << " " << c.width;
    }
}

// The decimals are set aside from the width first: a width of 5 with 2 decimals leaves three whole
// digits, so "1000" is refused although it has only four digits. Malformed text is reported as
// such even when another reason could apply, as in "1.2345e3", which also has more than two
// decimals.
TEST(DecimalKind, MalformedValuesAreRefusedWithTheirReason) {
    struct Case {
        const char* text;
        int width, decimals;
        Status status;
    } cases[] = {
        {"1234.505", 10, 2, Status::tooManyDecimals},
        {"123456789.5", 10, 2, Status::tooManyDigits},
        {"1000", 5, 2, Status::tooManyDigits},
        {"1000000000000000000", 30, 0, Status::tooManyDigits},
        {"1.2345e3", 10, 2, Status::notADecimal},
        {"+1.5", 10, 2, Status::notADecimal},
        {"1,5", 10, 2, Status::notADecimal},
        {".5", 10, 2, Status::notADecimal},
        {"5.", 10, 2, Status::notADecimal},
        {"", 10, 2, Status::notADecimal},
        {"-", 10, 2, Status::notADecimal},
        {" 1.5", 10, 2, Status::notADecimal},
        {"1.5.0", 10, 2, Status::notADecimal},
    };
    for (const Case& c : cases) {
        Decimal value;
        EXPECT_EQ(parse(c.text, c.width, c.decimals, value), c.status) << c.text;
    }
}

// Raising the scale multiplies and lowering it divides, and both must be exact. 1.5 becomes 1500
// thousandths and comes back as 15 tenths, but 1.505 would lose digits at one decimal and is
// refused, not rounded.
TEST(DecimalKind, RescalingKeepsTheValueOrRefuses) {
    Decimal result;
    ASSERT_TRUE(rescale({15, 1}, 3, result));
    EXPECT_EQ(result, (Decimal{1500, 3}));
    ASSERT_TRUE(rescale({1500, 3}, 1, result));
    EXPECT_EQ(result, (Decimal{15, 1}));
    EXPECT_FALSE(rescale({1505, 3}, 1, result));
    // Two more decimals multiply by 100, which takes INT64_MAX / 10 past the 64-bit range.
    EXPECT_FALSE(rescale({INT64_MAX / 10, 0}, 2, result));
}

using kind_testing::kNone;

using DecimalKindTable = kind_testing::KindTable;

// One text has too many decimals and the other too many digits, yet both refusals carry the same
// message.
TEST_F(DecimalKindTable, TextSetToADecimalMustFitTheFieldsDigits) {
    expectConversions(
        "Balance",
        {{"12.5", Decimal{1250, 2}},
         {"1.234", {}, "'1.234' is not a valid fixed-point value for the field 'Balance'"},
         {"123456789",
          {},
          "'123456789' is not a valid fixed-point value for the field 'Balance'"}});
}

// A key is brought to the field's scale before comparing, so 12345 tenths finds 1234.50. A key
// that cannot be converted finds nothing and throws nothing. The cases also run with the
// partial-key option, under which 1234 still does not match 1234.50 as a prefix.
TEST_F(DecimalKindTable, LocateOnADecimalComparesDecimalsOfTheFieldsScale) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Balance", "1234.5", 0},
        {"Balance", "-0.05", 1},
        {"Balance", Decimal{-5, 2}, 1},
        {"Balance", Decimal{12345, 1}, 0},
        {"Balance", 1234, kNone},
        {"Balance", "1234.501", kNone},
        {"Balance", "123456789", kNone},
        {"Balance", "best", kNone},
        {"Rate", "3", 1},
        {"Rate", 3, 1},
        {"Rate", "-0.0125", 0},
        {"Rate", Decimal{-125, 3}, kNone},
    });
}

}  // namespace
}  // namespace table::decimal_kind
