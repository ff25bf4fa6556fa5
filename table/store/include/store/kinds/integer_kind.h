#pragma once
// Whole numbers (ftInteger, and ftAutoInc, the field that numbers new records): 64-bit, each
// field within the range of its declared type (fieldtype "i1" to "ui4", "i8"; the earlier
// layout's "integer" and "autoinc"), held in a cell of its own and written in decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/kinds/value_kind.h"
#include "text/numbers.h"

namespace table::integer_kind {

// SUBTYPE "Autoinc" on a common code makes the auto-increment field; a save writes one "i4"
// while every ID fits 32 bits.
inline constexpr const char* kAutoincSubtype = "Autoinc";
inline constexpr const char* kWrittenCode = "i8";
inline constexpr const char* kWrittenSmallAutoinc = "i4";

// The number a file's `text` writes, when it is one within the rule's range. Inline: a reader
// calls it for every value.
inline bool parse(std::string_view text, const ValueRule& rule, std::int64_t& number) {
    return parseInt64(text, number) == NumberStatus::ok && number >= rule.min && number <= rule.max;
}

// "-128 to 127"; "-2^63 to 2^63-1" for the whole 64 bits.
std::string rangeText(std::int64_t min, std::int64_t max);

// A column of whole numbers is as wide as this many characters.
WidestForm widest(int size);

extern const ValueKind kKind;

}  // namespace table::integer_kind
