// Dates: the file's form read and written back, refused when it is no real day, packed into
// words that order as the days; Locate converts its key as setting the field would.

#include "store/kinds/date_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "kind_table_fixture.h"

namespace table::date_kind {
namespace {

TEST(DateKind, GoodValuesReadAndWriteBackTheSameText) {
    struct Case {
        const char* text;
        Date date;
    } cases[] = {
        {"19900315", {1990, 3, 15}}, {"00010101", {1, 1, 1}},     {"99991231", {9999, 12, 31}},
        {"20240229", {2024, 2, 29}}, {"20000229", {2000, 2, 29}},
    };
    for (const Case& c : cases) {
        std::optional<Date> value = parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.date) << c.text;
        char out[kChars];
        EXPECT_EQ(std::string(out, write(*value, out)), c.text);
    }
}

TEST(DateKind, MalformedValuesAreRefused) {
    for (const char* text : {"19901345", "19900230", "19000229", "00000101", "1990031", "199003150",
                             "1990-03-15", "1990031x", "", "-9900315"}) {
        EXPECT_FALSE(parse(text).has_value()) << text;
    }
}

TEST(DateKind, CellWordsOrderAsTheValuesAndUnpackToThem) {
    EXPECT_LT(pack({1990, 3, 15}), pack({1990, 3, 16}));
    EXPECT_LT(pack({1990, 12, 31}), pack({1991, 1, 1}));
    EXPECT_EQ(unpack(pack({9999, 12, 31})), (Date{9999, 12, 31}));
}

using kind_testing::kNone;

// Text in the file's form and a date both find their record; a key that is no date finds none.
using DateKindTable = kind_testing::KindTable;

TEST_F(DateKindTable, TextSetToADateIsReadInTheFilesForm) {
    expectConversions("Birthday", {{"20000229", Date{2000, 2, 29}},
                                   {"1990-03-15",
                                    {},
                                    "'1990-03-15' is not a valid date value for the field "
                                    "'Birthday'"}});
}

TEST_F(DateKindTable, LocateOnADateComparesDates) {
    open(kind_testing::kTypedRecords);
    expectLocates({
        {"Born", "20000229", 1},
        {"Born", Date{1990, 3, 15}, 0},
        {"Born", "19900316", kNone},
        {"Born", "1990-03-15", kNone},
        {"Born", "20010229", kNone},
        {"Born", 19900315, kNone},
        {"Born", {}, 2},
    });
}

}  // namespace
}  // namespace table::date_kind
