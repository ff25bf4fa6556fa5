#pragma once
// The text a grid cell shows for a field's value, as the desktop's locale writes it
// (QLocale::system(), the platform's regional settings): dates (with four-digit years), times,
// exact decimals and money in its forms, a boolean as Да or Нет, a note as its first line, other
// bytes as their size. Text and plain numbers are shown as the table holds them.

#include <QString>
#include <cstddef>
#include <string_view>

#include "store/field_defs.h"
#include "store/variant.h"

// The cell text of `value`, a value of a field of `type`; "" for null.
QString cellText(table::TFieldType type, const table::Variant& value);

// The cell text of a text or bytes value of a field of `type` that is `size` bytes long,
// from its first bytes `head`: cellText's text for the value, or, when `head` is a prefix,
// as much of its beginning as those bytes hold.
QString cellTextOfHead(table::TFieldType type, std::string_view head, std::size_t size);
