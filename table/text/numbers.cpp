/*
 * Parses numbers with std::from_chars, which heeds no locale, and has statusOf turn each result
 * into a NumberStatus.
 */
#include "text/numbers.h"

#include <charconv>

namespace table {
namespace {

// The parse must end where the text ends: "12a" reads as 12 but is notANumber. The parsers hand
// their `value` straight to from_chars, so it holds 12 even then and may be used only with ok.
NumberStatus statusOf(std::from_chars_result result, std::string_view text) {
    if (result.ec == std::errc::result_out_of_range)
        return NumberStatus::outOfRange;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return NumberStatus::notANumber;
    return NumberStatus::ok;
}

}  // namespace

NumberStatus parseLongInt64(std::string_view text, std::int64_t& value) {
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
