#pragma once
// The engine's number parsers, one per rule, so that a table file, a field assignment, a
// locate key and a variant conversion all agree on what a number is. Each parser takes the
// whole text: no blanks, no leading "+", nothing after the number.

#include <cstdint>
#include <string_view>

namespace table {

enum class NumberStatus {
    ok,
    notANumber,  // empty, or anything but the digits the rule allows
    outOfRange,  // the right form, but too large for the type
};

// parseInt64 for the numbers the short form does not take.
NumberStatus parseLongInt64(std::string_view text, std::int64_t& value);

// A decimal whole number with an optional leading "-", of at most 64 bits. Inline: a table file
// holds one in nearly every row.
inline NumberStatus parseInt64(std::string_view text, std::int64_t& value) {
    // Up to 18 digits cannot overflow; most numbers in a table file are that short, and the
    // plain loop is faster than the library for them.
    if (text.empty() || text.size() > 18 || text[0] == '-')
        return parseLongInt64(text, value);
    std::int64_t parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return NumberStatus::notANumber;
        parsed = parsed * 10 + (c - '0');
    }
    value = parsed;
    return NumberStatus::ok;
}

// Digits in `base` (10 or 16, no sign, no prefix) of a value of at most 32 bits.
NumberStatus parseUInt32(std::string_view digits, int base, std::uint32_t& value);

// A decimal or exponent form of a double ("0.1", "-1e-300", "inf", "nan"); a value beyond
// the double's range is outOfRange.
NumberStatus parseDouble(std::string_view text, double& value);

}  // namespace table
