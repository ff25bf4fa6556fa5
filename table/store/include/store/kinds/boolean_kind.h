#pragma once
// Booleans (ftBoolean): a table file writes TRUE or FALSE, fieldtype "boolean", and is read in
// any mix of capitals; a cell holds 1 or 0. The grid shows a word for each.

#include <optional>
#include <string_view>

#include "store/kinds/value_kind.h"

namespace table::boolean_kind {

inline constexpr const char* kFileCode = "boolean";
inline constexpr std::string_view kTrue = "TRUE";
inline constexpr std::string_view kFalse = "FALSE";

// The value `text` writes, nullopt for anything but true and false in any case.
std::optional<bool> parse(std::string_view text);

inline std::string_view write(bool value) {
    return value ? kTrue : kFalse;
}

extern const ValueKind kKind;

}  // namespace table::boolean_kind
