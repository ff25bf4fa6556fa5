#include "text/numbers.h"

#include <charconv>

namespace table {
namespace {

NumberStatus statusOf(std::from_chars_result result, std::string_view text) {
    if (result.ec == std::errc::result_out_of_range)
        return NumberStatus::outOfRange;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return NumberStatus::notANumber;
    return NumberStatus::ok;
}

}  // namespace

NumberStatus parseInt64(std::string_view text, std::int64_t& value) {
    // Up to 18 digits cannot overflow; most numbers in a table file are that short, and the
    // plain loop is faster than the library for them.
    if (!text.empty() && text.size() <= 18 && text[0] != '-') {
        std::int64_t parsed = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return NumberStatus::notANumber;
            parsed = parsed * 10 + (c - '0');
        }
        value = parsed;
        return NumberStatus::ok;
    }
    return statusOf(std::from_chars(text.data(), text.data() + text.size(), value), text);
}

NumberStatus parseUInt32(std::string_view digits, int base, std::uint32_t& value) {
    if (digits.empty() || digits[0] == '-')
        return NumberStatus::notANumber;
    return statusOf(std::from_chars(digits.data(), digits.data() + digits.size(), value, base),
                    digits);
}

NumberStatus parseDouble(std::string_view text, double& value) {
    if (text.empty())
        return NumberStatus::notANumber;
    return statusOf(std::from_chars(text.data(), text.data() + text.size(), value), text);
}

}  // namespace table
