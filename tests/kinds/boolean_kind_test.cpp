// Booleans: TRUE and FALSE in any case; Locate converts its key as setting the field would.

#include "store/kinds/boolean_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"

namespace table::boolean_kind {
namespace {

TEST(BooleanKind, TrueAndFalseReadInAnyCaseAndWriteInCapitals) {
    struct Case {
        const char* text;
        // Empty for a text that parse must refuse, which keeps a refusal apart from a FALSE that
        // was read. Only the case of the letters is forgiven: "TRUE " with its trailing space is
        // refused.
        std::optional<bool> value;
    } cases[] = {
        {"TRUE", true},     {"FALSE", false},        {"true", true},
        {"False", false},   {"yes", std::nullopt},   {"1", std::nullopt},
        {"", std::nullopt}, {"TRUE ", std::nullopt}, {"Да", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.value) << c.text;
    // Case is not kept: "true" is read as true and written back as "TRUE".
    EXPECT_EQ(write(true), "TRUE");
    EXPECT_EQ(write(false), "FALSE");
}

using kind_testing::kNone;

using BooleanKindTable = kind_testing::KindTable;

TEST_F(BooleanKindTable, TextSetToABooleanIsReadInAnyCase) {
    expectConversions(
        "Active",
        {{"false", false}, {"да", {}, "'да' is not a valid boolean value for the field 'Active'"}});
}

TEST_F(BooleanKindTable, LocateOnABooleanComparesFlags) {
    open(kind_testing::kTypedRecords);
    // A key may be text or a bool. "да", which gives an error message when set to the field, here
    // just finds no record.
    expectLocates({
        {"Active", "false", 1},
        {"Active", true, 0},
        {"Active", "да", kNone},
    });
}

}  // namespace
}  // namespace table::boolean_kind
