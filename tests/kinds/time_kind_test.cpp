// Times of day: the file's form read and written back, refused when it is no real time, packed
// into words that order as the times; Locate converts its key as setting the field would.

#include "store/kinds/time_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "kind_table_fixture.h"

namespace table::time_kind {
namespace {

TEST(TimeKind, GoodValuesReadAndWriteBackTheSameText) {
    struct Case {
        const char* text;
        Time time;
    } cases[] = {
        {"14:30:05000", {14, 30, 5, 0}},
        {"00:00:00000", {0, 0, 0, 0}},
        {"23:59:59999", {23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        std::optional<Time> value = parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.time) << c.text;
        char out[kChars];
        EXPECT_EQ(std::string(out, write(*value, out)), c.text);
    }
}

TEST(TimeKind, MalformedValuesAreRefused) {
    for (const char* text : {"25:00:00000", "24:00:00000", "12:60:00000", "12:00:60000", "14:30:05",
                             "14:30:05.000", "14-30-05000", "14:30:0500x"}) {
        EXPECT_FALSE(parse(text).has_value()) << text;
    }
}

TEST(TimeKind, CellWordsOrderAsTheValuesAndUnpackToThem) {
    EXPECT_LT(pack({0, 0, 0, 0}), pack({23, 59, 59, 999}));
    EXPECT_LT(pack({9, 59, 59, 999}), pack({10, 0, 0, 0}));
    EXPECT_EQ(unpack(pack({14, 30, 5, 7})), (Time{14, 30, 5, 7}));
}

using kind_testing::kNone;

using TimeKindTable = kind_testing::KindTable;

TEST_F(TimeKindTable, TextSetToATimeIsReadInTheFilesForm) {
    expectConversions("Met", {{"09:05:00000", Time{9, 5, 0, 0}}});
}

TEST_F(TimeKindTable, LocateOnATimeComparesTimes) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Met", "18:30:15250", 1},
        {"Met", Time{9, 5, 0, 0}, 0},
        {"Met", "9:05", kNone},
    });
}

}  // namespace
}  // namespace table::time_kind
