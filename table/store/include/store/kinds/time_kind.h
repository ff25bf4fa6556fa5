#pragma once
// Times of day (ftTime), to the millisecond. A table file writes one HH:MM:SS and three digits
// of milliseconds ("14:30:05000"), fieldtype "time"; a cell holds it as the number HHMMSSmmm,
// which orders as the times do. The grid shows it in the locale's form, to the second.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/kinds/value_kind.h"

namespace table::time_kind {

inline constexpr const char* kFileCode = "time";
inline constexpr std::size_t kChars = 11;

// The value `text` writes, or nullopt when it is not exactly that form of a real time of day
// (25:00:00000 is not).
std::optional<Time> parse(std::string_view text);
// Writes the file's form at `out` and returns its end. REQUIRES: room for kChars bytes.
char* write(const Time& time, char* out);

// Every HHMMSSmmm is below this.
inline constexpr std::int64_t kWords = 1'000'000'000;
std::int64_t pack(const Time& time);
Time unpack(std::int64_t word);

// The time the grid measures a column of times by.
inline constexpr Time kWidest{23, 59, 58, 0};

extern const ValueKind kKind;

}  // namespace table::time_kind
