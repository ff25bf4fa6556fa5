/*
 * Converts dates and times between fixed-width text, structs of numbers and single decimal words.
 * Parsing checks the length first, then reads digits at fixed positions and checks their ranges.
 * The combined date-time functions build on the separate ones, and the writers return the end of
 * their output so that calls can be chained.
 */
#include "store/date_time_codec.h"

namespace table::date_time_codec {
namespace {

// The value of the `count` decimal digits at the start of `text`, or -1 when one is not a digit.
int digits(std::string_view text, std::size_t count) {
    // Does not check the length of `text`; the parsers compare the size before calling. The -1 for
    // a bad digit falls below each field's lower limit, so their range checks catch it too.
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(int year) {
    // 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must already be within 1 to 12, as it indexes the array.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Writes `value` as `count` digits, with leading zeros.
char* writeDigits(int value, std::size_t count, char* out) {
    // Fills from the right, so `value` must not be negative, and digits beyond `count` are
    // dropped: 12345 in four digits gives 2345.
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

// The largest time word is 235959999, so a date multiplied by this leaves the time's digits free.
constexpr std::int64_t kTimeWords = 1'000'000'000;  // HHMMSSmmm fits below this

}  // namespace

std::optional<Date> parseDate(std::string_view text) {
    if (text.size() != kDateChars)
        return std::nullopt;
    Date date{digits(text, 4), digits(text.substr(4), 2), digits(text.substr(6), 2)};
    // The month's range is tested before daysInMonth uses it. A year of 0000 is refused.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

std::optional<Time> parseTime(std::string_view text) {
    if (text.size() != kTimeChars || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    // No separator stands between seconds and milliseconds, hence positions 6 and 8.
    Time time{digits(text, 2), digits(text.substr(3), 2), digits(text.substr(6), 2),
              digits(text.substr(8), 3)};
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.millisecond < 0) {
        return std::nullopt;
    }
    return time;
}

std::optional<DateTime> parseDateTime(std::string_view text) {
    if (text.size() != kDateTimeChars || text[kDateChars] != 'T')
        return std::nullopt;
    std::optional<Date> date = parseDate(text.substr(0, kDateChars));
    std::optional<Time> time = parseTime(text.substr(kDateChars + 1));
    if (!date || !time)
        return std::nullopt;
    return DateTime{*date, *time};
}

char* writeDate(const Date& date, char* out) {
    out = writeDigits(date.year, 4, out);
    out = writeDigits(date.month, 2, out);
    return writeDigits(date.day, 2, out);
}

char* writeTime(const Time& time, char* out) {
    out = writeDigits(time.hour, 2, out);
    *out++ = ':';
    out = writeDigits(time.minute, 2, out);
    *out++ = ':';
    out = writeDigits(time.second, 2, out);
    return writeDigits(time.millisecond, 3, out);
}

char* writeDateTime(const DateTime& dateTime, char* out) {
    out = writeDate(dateTime.date, out);
    *out++ = 'T';
    return writeTime(dateTime.time, out);
}

std::int64_t packDate(const Date& date) {
    // Larger units take the higher digits, which makes the words order as the dates do. Widening
    // the year makes the sum 64-bit.
    return std::int64_t{date.year} * 10000 + date.month * 100 + date.day;
}

std::int64_t packTime(const Time& time) {
    return std::int64_t{time.hour} * 10'000'000 + time.minute * 100'000 + time.second * 1000 +
           time.millisecond;
}

std::int64_t packDateTime(const DateTime& dateTime) {
    // 19900315 and 143005000 give 19900315143005000.
    return packDate(dateTime.date) * kTimeWords + packTime(dateTime.time);
}

Date unpackDate(std::int64_t word) {
    return {static_cast<int>(word / 10000), static_cast<int>(word / 100 % 100),
            static_cast<int>(word % 100)};
}

Time unpackTime(std::int64_t word) {
    // For 143005000 these yield 14, 1430 % 100 = 30, 143005 % 100 = 5 and 0.
    return {static_cast<int>(word / 10'000'000), static_cast<int>(word / 100'000 % 100),
            static_cast<int>(word / 1000 % 100), static_cast<int>(word % 1000)};
}

DateTime unpackDateTime(std::int64_t word) {
    return {unpackDate(word / kTimeWords), unpackTime(word % kTimeWords)};
}

}  // namespace table::date_time_codec
