/*
 * Joins the date and time kinds into one value: the text is a date, a 'T' and a time, and each
 * half is parsed, written and packed by its own kind, so the rules for valid dates and times stay
 * there.
 */
#include "store/kinds/date_time_kind.h"

#include "kinds/conversions.h"

namespace table::date_time_kind {

std::optional<DateTime> parse(std::string_view text) {
    if (text.size() != kChars || text[date_kind::kChars] != 'T')
        return std::nullopt;
    std::optional<Date> date = date_kind::parse(text.substr(0, date_kind::kChars));
    std::optional<Time> time = time_kind::parse(text.substr(date_kind::kChars + 1));
    if (!date || !time)
        return std::nullopt;
    return DateTime{*date, *time};
}

char* write(const DateTime& dateTime, char* out) {
    out = date_kind::write(dateTime.date, out);
    *out++ = 'T';
    return time_kind::write(dateTime.time, out);
}

// The date takes the high part and the time the remainder, so packed values sort by date, then
// time. kWords must exceed the largest packed time, 235959999, or unpack would split the word
// wrongly.
std::int64_t pack(const DateTime& dateTime) {
    return date_kind::pack(dateTime.date) * time_kind::kWords + time_kind::pack(dateTime.time);
}

DateTime unpack(std::int64_t word) {
    return {date_kind::unpack(word / time_kind::kWords),
            time_kind::unpack(word % time_kind::kWords)};
}

constinit const ValueKind kKind =
    conversions::wordKind<DateTime, VarType::DateTime, &parse, &write, &pack, &unpack,
                          &Variant::dateTime>(kChars, [](std::string_view, const ValueRule&) {
        return std::string(
            "a date and time written YYYYMMDDTHH:MM:SS and milliseconds, such as "
            "19900315T14:30:05000");
    });

}  // namespace table::date_time_kind
