/*
 * Reads, writes and packs times of day in the form HH:MM:SS with three digits of milliseconds
 * straight after the seconds. wordKind builds the kind's entry from the functions here, and the
 * date-time kind uses them for its second half.
 */
#include "store/kinds/time_kind.h"

#include "kinds/calendar_digits.h"
#include "kinds/conversions.h"

namespace table::time_kind {

std::optional<Time> parse(std::string_view text) {
    namespace digits = calendar_digits;
    if (text.size() != kChars || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    Time time{digits::read(text, 2), digits::read(text.substr(3), 2),
              digits::read(text.substr(6), 2), digits::read(text.substr(8), 3)};
    // A non-digit reads as -1, hence the tests against zero. Three digits can't exceed 999, so
    // milliseconds need no upper test. A leap second, 60, is refused.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.millisecond < 0) {
        return std::nullopt;
    }
    return time;
}

char* write(const Time& time, char* out) {
    out = calendar_digits::write(time.hour, 2, out);
    *out++ = ':';
    out = calendar_digits::write(time.minute, 2, out);
    *out++ = ':';
    out = calendar_digits::write(time.second, 2, out);
    return calendar_digits::write(time.millisecond, 3, out);
}

// Each part gets its own decimal digits, so 14:30:05000 gives 143005000 and packed times sort from
// earlier to later.
std::int64_t pack(const Time& time) {
    return std::int64_t{time.hour} * 10'000'000 + time.minute * 100'000 + time.second * 1000 +
           time.millisecond;
}

Time unpack(std::int64_t word) {
    return {static_cast<int>(word / 10'000'000), static_cast<int>(word / 100'000 % 100),
            static_cast<int>(word / 1000 % 100), static_cast<int>(word % 1000)};
}

constinit const ValueKind kKind =
    conversions::wordKind<Time, VarType::Time, &parse, &write, &pack, &unpack, &Variant::time>(
        kChars, [](std::string_view, const ValueRule&) {
            return std::string("a time written HH:MM:SS and milliseconds, such as 14:30:05000");
        });

}  // namespace table::time_kind
