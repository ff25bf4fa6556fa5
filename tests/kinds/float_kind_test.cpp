// Floats and money: Locate compares numbers, a key given as text included.

#include "store/kinds/float_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"

namespace {

using kind_testing::kNone;

using FloatKindTable = kind_testing::KindTable;

// 1.5 has an exact binary form, so the converted value can be compared for equality.
TEST_F(FloatKindTable, TextSetToMoneyIsReadAsANumber) {
    expectConversions("Salary", {{"1.5", 1.5}});
}

// A whole number key finds an equal float, a decimal comma makes the text no number, and an empty
// key finds Vera's record, which has no weight.
TEST_F(FloatKindTable, LocateOnAFloatComparesNumbers) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Weight", "61.5", 0},
        {"Weight", 61.5, 0},
        {"Weight", 80, 1},
        {"Weight", "61,5", kNone},
        {"Weight", {}, 2},
    });
}

TEST_F(FloatKindTable, LocateOnMoneyComparesAmounts) {
    open(kind_testing::kTypedRecords);
    // The key 0 finds Boris's stored zero.
    expectLocates({
        {"Salary", "1500.75", 0},
        {"Salary", 0, 1},
        {"Salary", "1 500,75", kNone},
    });
}

}  // namespace
