// Whole numbers: read within the range of their declared type; Locate compares numbers, a
// key given as text included.

#include "store/kinds/integer_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"

namespace table::integer_kind {
namespace {

// Both ends of the range are included: 32767 is read and 32768 refused. "7.0" is refused although
// its value is whole, because parse takes no decimal point.
TEST(IntegerKind, AFilesTextIsReadWithinTheRange) {
    const ValueRule i2{INT16_MIN, INT16_MAX};
    const struct {
        const char* text;
        bool read;
        std::int64_t number;
    } cases[] = {
        {"-32768", true, -32768}, {"32767", true, 32767}, {"32768", false, 0},
        {"7", true, 7},           {"7.0", false, 0},      {"", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t number = 0;
        EXPECT_EQ(parse(c.text, i2, number), c.read) << c.text;
        // After a refusal the number is left unchecked, so these cases promise nothing about what
        // it holds.
        if (c.read) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
    EXPECT_EQ(rangeText(INT16_MIN, INT16_MAX), "-32768 to 32767");
    // The full 64-bit range is written as powers of two, unlike the narrower one above.
    EXPECT_EQ(rangeText(INT64_MIN, INT64_MAX), "-2^63 to 2^63-1");
}

using kind_testing::kNone;

using IntegerKindTable = kind_testing::KindTable;

TEST_F(IntegerKindTable, TextSetToAWholeNumberMustBeOneOfItsRange) {
    expectConversions(
        "Level", {{"40000",
                   {},
                   "'40000' is out of range for the field 'Level', which holds -32768 to 32767"}});
}

// A floating-point 7.0 matches the whole number 7. Text that is no number finds nothing instead of
// throwing, and an empty key finds Vera's record, which has no level.
TEST_F(IntegerKindTable, LocateOnAWholeNumberComparesNumbers) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Level", 7, 1},
        {"Level", "7", 1},
        {"Level", "-32768", 0},
        {"Level", 7.0, 1},
        {"Level", "seven", kNone},
        {"Level", 8, kNone},
        {"Level", {}, 2},
    });
}

}  // namespace
}  // namespace table::integer_kind
