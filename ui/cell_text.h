#pragma once
// The text a grid cell shows for a field's value, as the desktop's locale writes it
// (QLocale::system(), the platform's regional settings): dates (with four-digit years), times,
// exact decimals and money in its forms, a boolean as Да or Нет, a note as its first line, other
// bytes as their size. Text and plain numbers are shown as the table holds them.

#include <QString>

#include "store/field_defs.h"
#include "store/variant.h"

// The cell text of `value`, a value of a field of `type`; "" for null.
QString cellText(table::TFieldType type, const table::Variant& value);
