#pragma once
// Booleans in a table file: written TRUE or FALSE, read in any mix of capitals.

#include <optional>
#include <string_view>

namespace table::boolean_codec {

inline constexpr std::string_view kTrue = "TRUE";
inline constexpr std::string_view kFalse = "FALSE";

// The value `text` writes, nullopt for anything but true and false in any case.
std::optional<bool> parse(std::string_view text);

inline std::string_view write(bool value) {
    return value ? kTrue : kFalse;
}

}  // namespace table::boolean_codec
