#pragma once
// GUIDs (ftGuid): text of the form {6F9619FF-8B86-D011-B42D-00C04FC964FF}, fieldtype "string"
// with SUBTYPE "Guid". Its values are text and held as text; the kind gives its file code and
// the width of its column.

#include "store/kinds/value_kind.h"

namespace table::guid_kind {

inline constexpr const char* kSubtype = "Guid";
// The characters of a GUID's text, braces included.
inline constexpr int kChars = 38;

// A column of GUIDs is as wide as the field's declared `size`, a GUID's text when it declares
// none.
WidestForm widest(int size);

}  // namespace table::guid_kind
