#pragma once
// Dates (ftDate): a day of the proleptic Gregorian calendar. A table file writes one YYYYMMDD
// ("19900315"), fieldtype "date"; a cell holds it as that number, YYYYMMDD, which orders as the
// days do. The grid shows it in the locale's short form with a four-digit year.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/kinds/value_kind.h"

namespace table::date_kind {

inline constexpr const char* kFileCode = "date";
inline constexpr std::size_t kChars = 8;

// The value `text` writes, or nullopt when it is not exactly that form of a real day
// (19901345 is not).
std::optional<Date> parse(std::string_view text);
// Writes the file's form at `out` and returns its end. REQUIRES: room for kChars bytes.
char* write(const Date& date, char* out);

std::int64_t pack(const Date& date);
Date unpack(std::int64_t word);

// The day the grid measures a column of dates by: the widest a locale writes.
inline constexpr Date kWidest{2000, 12, 28};

extern const ValueKind kKind;

}  // namespace table::date_kind
