#pragma once
// Dates with times (ftDateTime, and ftTimeStamp, SQL's): a table file joins the two forms with
// "T" ("19900315T14:30:05000"), fieldtype "dateTime" or "SQLdateTime"; a cell holds the number
// YYYYMMDDHHMMSSmmm, which orders as the moments do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/kinds/date_kind.h"
#include "store/kinds/time_kind.h"
#include "store/kinds/value_kind.h"

namespace table::date_time_kind {

inline constexpr const char* kFileCode = "dateTime";
inline constexpr const char* kSqlFileCode = "SQLdateTime";
inline constexpr std::size_t kChars = date_kind::kChars + 1 + time_kind::kChars;

// The value `text` writes, or nullopt when it is not exactly that form of a real moment.
std::optional<DateTime> parse(std::string_view text);
// Writes the file's form at `out` and returns its end. REQUIRES: room for kChars bytes.
char* write(const DateTime& dateTime, char* out);

std::int64_t pack(const DateTime& dateTime);
DateTime unpack(std::int64_t word);

extern const ValueKind kKind;

}  // namespace table::date_time_kind
