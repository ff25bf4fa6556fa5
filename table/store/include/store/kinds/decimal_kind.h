#pragma once
// Exact decimals of fixed-point fields (ftBCD, fieldtype "fixed", and ftFMTBcd, "fixedFMT"): a
// field declares its digits in all (its WIDTH) and after the point (its DECIMALS), and holds
// each value as a whole number of its smallest unit (1234.50 with two decimals is 123450, the
// cell's word), so that 1234.10 stays 1234.10. In a table file a value is written with "." and
// exactly the field's decimals, an optional leading "-" and no exponent; reading takes fewer
// decimals too. The grid shows all its digits in the locale's signs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/kinds/value_kind.h"

namespace table::decimal_kind {

inline constexpr const char* kFileCode = "fixed";
inline constexpr const char* kFormattedFileCode = "fixedFMT";

// The most digits a value may have: what a 64-bit unscaled number holds whole.
inline constexpr int kMostDigits = 18;
// The most bytes write() writes: a sign, kMostDigits + 1 digits, a point.
inline constexpr std::size_t kMostChars = kMostDigits + 3;

// 10 to the `n`th, 0 <= n <= kMostDigits.
inline constexpr std::int64_t kPowers[kMostDigits + 1] = {1,
                                                          10,
                                                          100,
                                                          1000,
                                                          10000,
                                                          100000,
                                                          1000000,
                                                          10000000,
                                                          100000000,
                                                          1000000000,
                                                          10000000000,
                                                          100000000000,
                                                          1000000000000,
                                                          10000000000000,
                                                          100000000000000,
                                                          1000000000000000,
                                                          10000000000000000,
                                                          100000000000000000,
                                                          1000000000000000000};
inline constexpr std::int64_t powerOfTen(int n) {
    return kPowers[n];
}

enum class Status {
    ok,
    notADecimal,      // not digits with an optional "-" and "." (exponents, blanks, "+")
    tooManyDecimals,  // more digits after the point than the field's decimals
    tooManyDigits,    // more digits before the point than its width leaves, or than kMostDigits
};

// Parses `text` as a value of a field with `width` digits, `decimals` of them after the point.
// REQUIRES: 0 <= decimals <= kMostDigits, decimals <= width.
Status parse(std::string_view text, int width, int decimals, Decimal& value);

// Writes `value` with exactly value.scale digits after the point ("-0.05", "12", "1234.50")
// and returns the end. REQUIRES: room for kMostChars bytes; 0 <= value.scale <= kMostDigits.
char* write(const Decimal& value, char* out);
std::string toString(const Decimal& value);

// True when `value` has no more digits than a field of `width` digits leaves it, as parse
// counts them: before the point, those the width leaves beside the decimals, and at most
// kMostDigits in all. REQUIRES: 0 <= value.scale <= width.
bool fitsWidth(const Decimal& value, int width);

// `value` with `scale` decimals; false when that would lose digits or not fit.
bool rescale(const Decimal& value, int scale, Decimal& result);

// The refusal of a declaration of `digits` in all, `decimals` after the point (-1: absent or
// not a number) for the field `name` (quoted); "" when a field can have them.
std::string checkDigits(std::int64_t digits, std::int64_t decimals, const std::string& name);

extern const ValueKind kKind;

}  // namespace table::decimal_kind
