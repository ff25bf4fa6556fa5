#pragma once
// Floating-point numbers (ftFloat, fieldtype "r8", the earlier layout's "float") and amounts of
// money (ftCurrency, "r8" with SUBTYPE "Money"): doubles, held in a cell of their own and
// written as the shortest text that reads back as the same double. The grid shows money in the
// locale's currency form with two decimals.

#include <string_view>

#include "store/kinds/value_kind.h"
#include "text/numbers.h"

namespace table::float_kind {

inline constexpr const char* kFileCode = "r8";
inline constexpr const char* kMoneySubtype = "Money";
// The decimals the grid shows of an amount of money.
inline constexpr int kMoneyDecimals = 2;

// The number a file's `text` writes, when it is one of a double's range.
inline bool parse(std::string_view text, double& number) {
    return parseDouble(text, number) == NumberStatus::ok;
}

// A column of numbers, and one of amounts of money, is as wide as this many characters.
WidestForm widest(int size);
WidestForm widestMoney(int size);

extern const ValueKind kKind;

}  // namespace table::float_kind
