#pragma once
// Text (ftString, fieldtype "string"; ftWideString, "string.uni", declared in two-byte
// characters; ftFixedChar, SUBTYPE "FixedChar"): UTF-8, at most the field's declared number
// of characters, held in a text cell as it is and written back with XML's escapes.

#include "store/kinds/value_kind.h"

namespace table::text_kind {

inline constexpr const char* kFileCode = "string";
inline constexpr const char* kWideFileCode = "string.uni";
inline constexpr const char* kFixedCharSubtype = "FixedChar";

// A column of text is as wide as `size` characters, its declared width.
WidestForm widest(int size);

extern const ValueKind kKind;

}  // namespace table::text_kind
