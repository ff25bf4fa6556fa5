/*
 * Checks the text forms of dates, times and date-times, and the packed words that stand for them
 * in cells. Good text goes through parse and write and must come back unchanged, while malformed
 * text must yield no value. Packed words must compare as the values do and unpack to the same
 * fields.
 */
#include "store/date_time_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace table::date_time_codec {
namespace {

// Parses `text`, writes it again and checks both the value and that the text comes back.
template <class Value, class Parse, class Write>
void expectRoundTrip(std::string_view text, const Value& expected, Parse parse, Write write) {
    std::optional<Value> value = parse(text);
    // Stops here on a failed parse, since the lines below dereference the optional.
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(*value, expected) << text;
    // One size serves the three types, because a date-time is the longest form: 8 characters of
    // date, the T and 11 of time.
    char out[kDateTimeChars];
    EXPECT_EQ(std::string(out, write(*value, out)), text);
}

TEST(DateTimeCodec, GoodValuesReadAndWriteBackTheSameText) {
    struct DateCase {
        const char* text;
        Date date;
    } dates[] = {
        {"19900315", {1990, 3, 15}}, {"00010101", {1, 1, 1}},     {"99991231", {9999, 12, 31}},
        {"20240229", {2024, 2, 29}}, {"20000229", {2000, 2, 29}},
    };
    for (const DateCase& c : dates)
        expectRoundTrip(c.text, c.date, parseDate, writeDate);
    // The last five digits are two of seconds and three of milliseconds, so 59999 reads as 59 and
    // 999.
    struct TimeCase {
        const char* text;
        Time time;
    } times[] = {
        {"14:30:05000", {14, 30, 5, 0}},
        {"00:00:00000", {0, 0, 0, 0}},
        {"23:59:59999", {23, 59, 59, 999}},
    };
    for (const TimeCase& c : times)
        expectRoundTrip(c.text, c.time, parseTime, writeTime);
    expectRoundTrip("19900315T14:30:05000", DateTime{{1990, 3, 15}, {14, 30, 5, 0}}, parseDateTime,
                    writeDateTime);
}

TEST(DateTimeCodec, MalformedValuesAreRefused) {
    // Dates are checked against the calendar: 1900 is no leap year, so 19000229 fails where
    // 20000229 passes, and year 0 is refused.
    for (const char* text : {"19901345", "19900230", "19000229", "00000101", "1990031", "199003150",
                             "1990-03-15", "1990031x", "", "-9900315"}) {
        EXPECT_FALSE(parseDate(text).has_value()) << text;
    }
    for (const char* text : {"25:00:00000", "24:00:00000", "12:60:00000", "12:00:60000", "14:30:05",
                             "14:30:05.000", "14-30-05000", "14:30:0500x"}) {
        EXPECT_FALSE(parseTime(text).has_value()) << text;
    }
    for (const char* text : {"19900315 14:30:05000", "19900315T25:00:00000", "19901345T14:30:05000",
                             "19900315T14:30:05"}) {
        EXPECT_FALSE(parseDateTime(text).has_value()) << text;
    }
}

TEST(DateTimeCodec, CellWordsOrderAsTheValuesAndUnpackToThem) {
    // One millisecond apart across midnight, so the date must outweigh the time of day in the
    // packed word. Taken alone, the time of the later value is the smaller one.
    const DateTime earlier{{1990, 3, 15}, {23, 59, 59, 999}}, later{{1990, 3, 16}, {0, 0, 0, 0}};
    EXPECT_LT(packDateTime(earlier), packDateTime(later));
    EXPECT_LT(packDate(earlier.date), packDate(later.date));
    EXPECT_LT(packTime(later.time), packTime(earlier.time));
    EXPECT_EQ(unpackDateTime(packDateTime(earlier)), earlier);
    EXPECT_EQ(unpackDate(packDate({9999, 12, 31})), (Date{9999, 12, 31}));
    EXPECT_EQ(unpackTime(packTime({14, 30, 5, 7})), (Time{14, 30, 5, 7}));
}

}  // namespace
}  // namespace table::date_time_codec
