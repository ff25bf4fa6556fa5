/*
 * Reads, writes and packs dates in the form YYYYMMDD. parse checks the text against the calendar,
 * write is its inverse, and pack and unpack turn a date into one integer and back; wordKind builds
 * the kind's entry from all four.
 */
#include "store/kinds/date_kind.h"

#include "kinds/calendar_digits.h"
#include "kinds/conversions.h"

namespace table::date_kind {
namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
    namespace digits = calendar_digits;
    if (text.size() != kChars)
        return std::nullopt;
    Date date{digits::read(text, 4), digits::read(text.substr(4), 2),
              digits::read(text.substr(6), 2)};
    // A non-digit reads as -1 and fails these tests too. The month is checked before daysInMonth
    // uses it as an array index. 19900231 fails, since February 1990 has 28 days.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

char* write(const Date& date, char* out) {
    out = calendar_digits::write(date.year, 4, out);
    out = calendar_digits::write(date.month, 2, out);
    return calendar_digits::write(date.day, 2, out);
}

// The date's digits become the number, 1990-03-15 giving 19900315, so packed dates compare in
// calendar order.
std::int64_t pack(const Date& date) {
    return std::int64_t{date.year} * 10000 + date.month * 100 + date.day;
}

Date unpack(std::int64_t word) {
    return {static_cast<int>(word / 10000), static_cast<int>(word / 100 % 100),
            static_cast<int>(word % 100)};
}

constinit const ValueKind kKind =
    conversions::wordKind<Date, VarType::Date, &parse, &write, &pack, &unpack, &Variant::date>(
        kChars, [](std::string_view, const ValueRule&) {
            return std::string("a date written YYYYMMDD, such as 19900315");
        });

}  // namespace table::date_kind
