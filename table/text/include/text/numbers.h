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

// A decimal whole number with an optional leading "-", of at most 64 bits.
NumberStatus parseInt64(std::string_view text, std::int64_t& value);

// Digits in `base` (10 or 16, no sign, no prefix) of a value of at most 32 bits.
NumberStatus parseUInt32(std::string_view digits, int base, std::uint32_t& value);

// A decimal or exponent form of a double ("0.1", "-1e-300", "inf", "nan"); a value beyond
// the double's range is outOfRange.
NumberStatus parseDouble(std::string_view text, double& value);

}  // namespace table
