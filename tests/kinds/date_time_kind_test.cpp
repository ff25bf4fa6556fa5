// Dates with times: the two forms joined by "T", read and written back, refused when either
// part is wrong, packed into words that order as the moments; Locate converts its key as
// setting the field would.

#include "store/kinds/date_time_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "kind_table_fixture.h"

namespace table::date_time_kind {
namespace {

TEST(DateTimeKind, AGoodValueReadsAndWritesBackTheSameText) {
    const std::string text = "19900315T14:30:05000";
    std::optional<DateTime> value = parse(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, (DateTime{{1990, 3, 15}, {14, 30, 5, 0}}));
    char out[kChars];
    EXPECT_EQ(std::string(out, write(*value, out)), text);
}

TEST(DateTimeKind, MalformedValuesAreRefused) {
    for (const char* text : {"19900315 14:30:05000", "19900315T25:00:00000", "19901345T14:30:05000",
                             "19900315T14:30:05"}) {
        EXPECT_FALSE(parse(text).has_value()) << text;
    }
}

TEST(DateTimeKind, CellWordsOrderAsTheValuesAndUnpackToThem) {
    const DateTime earlier{{1990, 3, 15}, {23, 59, 59, 999}}, later{{1990, 3, 16}, {0, 0, 0, 0}};
    EXPECT_LT(pack(earlier), pack(later));
    EXPECT_EQ(unpack(pack(earlier)), earlier);
}

using kind_testing::kNone;

using DateTimeKindTable = kind_testing::KindTable;

TEST_F(DateTimeKindTable, TextSetToADateAndTimeIsReadInTheFilesForm) {
    expectConversions(
        "LastSeen",
        {{"best", {}, "'best' is not a valid date-time value for the field 'LastSeen'"}});
}

TEST_F(DateTimeKindTable, LocateOnADateAndTimeComparesMoments) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Seen", "20240101T23:59:59999", 0},
        {"Seen", DateTime{{1999, 12, 31}, {}}, 1},
        {"Seen", "20240101", kNone},
    });
}

}  // namespace
}  // namespace table::date_time_kind
