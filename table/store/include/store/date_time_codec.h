#pragma once
// Dates, times of day and dates with times: their form in a table file, their parsing and
// writing, and the one word a store cell holds of each. The file's forms are fixed-width:
// a date YYYYMMDD ("19900315"), a time HH:MM:SS and three digits of milliseconds
// ("14:30:05000"), a date and time the two joined by "T" ("19900315T14:30:05000"). The cell
// word of each orders as the values do, so that a store compares them as whole numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/variant.h"

namespace table::date_time_codec {

inline constexpr std::size_t kDateChars = 8;
inline constexpr std::size_t kTimeChars = 11;
inline constexpr std::size_t kDateTimeChars = kDateChars + 1 + kTimeChars;

// The value `text` writes, or nullopt when it is not exactly that form of a real day or time
// (19901345 and 25:00:00000 are not).
std::optional<Date> parseDate(std::string_view text);
std::optional<Time> parseTime(std::string_view text);
std::optional<DateTime> parseDateTime(std::string_view text);

// Write the file's form at `out` and return its end. REQUIRES: room for kDateChars,
// kTimeChars or kDateTimeChars bytes.
char* writeDate(const Date& date, char* out);
char* writeTime(const Time& time, char* out);
char* writeDateTime(const DateTime& dateTime, char* out);

// The word a cell holds: a date as YYYYMMDD, a time as HHMMSSmmm, a date and time as
// YYYYMMDDHHMMSSmmm, read as decimal numbers.
std::int64_t packDate(const Date& date);
std::int64_t packTime(const Time& time);
std::int64_t packDateTime(const DateTime& dateTime);
Date unpackDate(std::int64_t word);
Time unpackTime(std::int64_t word);
DateTime unpackDateTime(std::int64_t word);

}  // namespace table::date_time_codec
