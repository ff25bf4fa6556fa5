/*
 * Holds the constant tables that tie field types, value types and file codes to their kinds, and
 * the conversions that go through them. A TFieldType or VarType is used directly as an index, so
 * the order of those rows matters. fieldValueOf finds a field's kind and lets it convert a value;
 * locateKey goes on to pack the result where cells hold words, so that a search key takes the same
 * form as the cell.
 */
#include "store/kinds/kind_table.h"

#include <iterator>

#include "store/errors.h"
#include "store/kinds/boolean_kind.h"
#include "store/kinds/bytes_kind.h"
#include "store/kinds/date_kind.h"
#include "store/kinds/date_time_kind.h"
#include "store/kinds/decimal_kind.h"
#include "store/kinds/float_kind.h"
#include "store/kinds/guid_kind.h"
#include "store/kinds/integer_kind.h"
#include "store/kinds/text_kind.h"
#include "store/kinds/time_kind.h"

namespace table {
namespace {

using T = TFieldType;
using D = DisplayForm;

WidestForm widestFlag(int) {
    return {0, {true, false}};
}
WidestForm widestDate(int) {
    return {0, {date_kind::kWidest}};
}
WidestForm widestTime(int) {
    return {0, {time_kind::kWidest}};
}
WidestForm widestDateTime(int) {
    return {0, {DateTime{date_kind::kWidest, time_kind::kWidest}}};
}
// The digits, the sign and the decimal point.
WidestForm widestDecimal(int size) {
    return {std::max(size, 1) + 2, {}};
}

// In the order of TFieldType.
constexpr FieldKind kFieldKinds[] = {
    {T::ftString, "string", &text_kind::kKind, Declares::characters, D::asHeld, NoteText::none,
     false, text_kind::kFileCode, nullptr, &text_kind::widest},
    {T::ftInteger, "integer", &integer_kind::kKind, Declares::range, D::asHeld, NoteText::none,
     true, integer_kind::kWrittenCode, nullptr, &integer_kind::widest},
    {T::ftAutoInc, "autoinc", &integer_kind::kKind, Declares::range, D::asHeld, NoteText::none,
     true, integer_kind::kWrittenCode, integer_kind::kAutoincSubtype, &integer_kind::widest},
    {T::ftFloat, "float", &float_kind::kKind, Declares::nothing, D::asHeld, NoteText::none, true,
     float_kind::kFileCode, nullptr, &float_kind::widest},
    {T::ftWideString, "wide string", &text_kind::kKind, Declares::characters, D::asHeld,
     NoteText::none, false, text_kind::kWideFileCode, nullptr, &text_kind::widest},
    {T::ftFixedChar, "fixed-width string", &text_kind::kKind, Declares::characters, D::asHeld,
     NoteText::none, false, text_kind::kFileCode, text_kind::kFixedCharSubtype, &text_kind::widest},
    {T::ftGuid, "GUID", &text_kind::kKind, Declares::characters, D::asHeld, NoteText::none, false,
     text_kind::kFileCode, guid_kind::kSubtype, &guid_kind::widest},
    {T::ftBoolean, "boolean", &boolean_kind::kKind, Declares::nothing, D::flag, NoteText::none,
     false, boolean_kind::kFileCode, nullptr, &widestFlag},
    {T::ftDate, "date", &date_kind::kKind, Declares::nothing, D::date, NoteText::none, false,
     date_kind::kFileCode, nullptr, &widestDate},
    {T::ftTime, "time", &time_kind::kKind, Declares::nothing, D::time, NoteText::none, false,
     time_kind::kFileCode, nullptr, &widestTime},
    {T::ftDateTime, "date-time", &date_time_kind::kKind, Declares::nothing, D::dateTime,
     NoteText::none, false, date_time_kind::kFileCode, nullptr, &widestDateTime},
    {T::ftTimeStamp, "date-time", &date_time_kind::kKind, Declares::nothing, D::dateTime,
     NoteText::none, false, date_time_kind::kSqlFileCode, nullptr, &widestDateTime},
    {T::ftBCD, "fixed-point", &decimal_kind::kKind, Declares::digits, D::decimal, NoteText::none,
     true, decimal_kind::kFileCode, nullptr, &widestDecimal},
    {T::ftFMTBcd, "fixed-point", &decimal_kind::kKind, Declares::digits, D::decimal, NoteText::none,
     true, decimal_kind::kFormattedFileCode, nullptr, &widestDecimal},
    {T::ftCurrency, "money", &float_kind::kKind, Declares::nothing, D::money, NoteText::none, true,
     float_kind::kFileCode, float_kind::kMoneySubtype, &float_kind::widestMoney},
    {T::ftMemo, "note", &bytes_kind::kKind, Declares::nothing, D::note, NoteText::utf8OrSingleByte,
     false, bytes_kind::kFileCode, bytes_kind::kTextSubtype, &bytes_kind::widest},
    {T::ftWideMemo, "note", &bytes_kind::kKind, Declares::nothing, D::note, NoteText::utf16le,
     false, bytes_kind::kFileCode, bytes_kind::kWideTextSubtype, &bytes_kind::widest},
    {T::ftFmtMemo, "note", &bytes_kind::kKind, Declares::nothing, D::note,
     NoteText::utf8OrSingleByte, false, bytes_kind::kFileCode, bytes_kind::kFormattedSubtype,
     &bytes_kind::widest},
    {T::ftBlob, "binary", &bytes_kind::kKind, Declares::nothing, D::data, NoteText::none, false,
     bytes_kind::kFileCode, bytes_kind::kBinarySubtype, &bytes_kind::widest},
    {T::ftGraphic, "binary", &bytes_kind::kKind, Declares::nothing, D::picture, NoteText::none,
     false, bytes_kind::kFileCode, bytes_kind::kGraphicsSubtype, &bytes_kind::widest},
};

// Checks that row i describes the type whose number is i, since fieldKind indexes without a
// search.
constexpr bool inTypeOrder() {
    for (std::size_t i = 0; i < std::size(kFieldKinds); ++i) {
        if (static_cast<std::size_t>(kFieldKinds[i].type) != i)
            return false;
    }
    return true;
}
// The count, taken from ftGraphic, catches rows missing at the end, which the order test would
// pass. A type added after ftGraphic needs a row and must take its place here.
static_assert(inTypeOrder() && std::size(kFieldKinds) == std::size_t(T::ftGraphic) + 1);

// In the order of VarType.
constexpr const ValueKind* kValueKinds[] = {
    nullptr,
    &integer_kind::kKind,
    &float_kind::kKind,
    &text_kind::kKind,
    &boolean_kind::kKind,
    &date_kind::kKind,
    &time_kind::kKind,
    &date_time_kind::kKind,
    &decimal_kind::kKind,
    &bytes_kind::kKind,
};
// Only the count is tested. The order must be kept by hand, since a swapped pair of rows would
// still compile.
static_assert(std::size(kValueKinds) == std::size_t(VarType::Bytes) + 1);

// Several codes may lead to one type: i1 to ui4 all give ftInteger and differ in the range they
// carry, such as 0 to 255 for ui1. The bytes code gives ftBlob here; kSubtypeCodes leads from it
// to the note and picture types.
constexpr FileCode kFileCodes[] = {
    {"i1", T::ftInteger, INT8_MIN, INT8_MAX},
    {"i2", T::ftInteger, INT16_MIN, INT16_MAX},
    {"i4", T::ftInteger, INT32_MIN, INT32_MAX},
    {integer_kind::kWrittenCode, T::ftInteger},
    {"ui1", T::ftInteger, 0, UINT8_MAX},
    {"ui2", T::ftInteger, 0, UINT16_MAX},
    {"ui4", T::ftInteger, 0, UINT32_MAX},
    {float_kind::kFileCode, T::ftFloat},
    {text_kind::kFileCode, T::ftString, 0, 0, 1},
    {text_kind::kWideFileCode, T::ftWideString, 0, 0, 2},
    {boolean_kind::kFileCode, T::ftBoolean},
    {date_kind::kFileCode, T::ftDate},
    {time_kind::kFileCode, T::ftTime},
    {date_time_kind::kFileCode, T::ftDateTime},
    {date_time_kind::kSqlFileCode, T::ftTimeStamp},
    {decimal_kind::kFileCode, T::ftBCD},
    {decimal_kind::kFormattedFileCode, T::ftFMTBcd},
    {bytes_kind::kFileCode, T::ftBlob},
    {"integer", T::ftInteger, INT64_MIN, INT64_MAX, 0, false},
    {"autoinc", T::ftAutoInc, INT64_MIN, INT64_MAX, 0, false},
    {"float", T::ftFloat, INT64_MIN, INT64_MAX, 0, false},
};

// Whole-number codes take SUBTYPE Autoinc besides these (integer_kind::kAutoincSubtype).
constexpr SubtypeCode kSubtypeCodes[] = {
    {float_kind::kFileCode, float_kind::kMoneySubtype, T::ftCurrency},
    {bytes_kind::kFileCode, bytes_kind::kTextSubtype, T::ftMemo},
    {bytes_kind::kFileCode, bytes_kind::kWideTextSubtype, T::ftWideMemo},
    {bytes_kind::kFileCode, bytes_kind::kFormattedSubtype, T::ftFmtMemo},
    {bytes_kind::kFileCode, bytes_kind::kBinarySubtype, T::ftBlob},
    {bytes_kind::kFileCode, bytes_kind::kGraphicsSubtype, T::ftGraphic},
    {text_kind::kFileCode, guid_kind::kSubtype, T::ftGuid},
    {text_kind::kFileCode, text_kind::kFixedCharSubtype, T::ftFixedChar},
};

}  // namespace

// The index isn't checked, so `type` must be an enumerator with a row in the table. The reference
// is to static data and stays valid.
const FieldKind& fieldKind(TFieldType type) {
    return kFieldKinds[static_cast<std::size_t>(type)];
}

// Gives nullptr for VarType::Null, which has no kind, so a caller must test for it as
// RecordStore::set does.
const ValueKind* valueKind(VarType type) {
    return kValueKinds[static_cast<std::size_t>(type)];
}

std::span<const FileCode> fileCodes() {
    return kFileCodes;
}

std::span<const SubtypeCode> subtypeCodes() {
    return kSubtypeCodes;
}

// Always throws, and converters depend on it: itselfOrFileText reads its parsed value right after
// the call, and that would be empty if the call came back.
void refuseConversion(const TFieldDef& def, const Variant& value) {
    throw EConvertError("'" + value.toString() + "' is not a valid " + fieldTypeName(def.DataType) +
                        " value for the field '" + def.Name + "'");
}

Variant fieldValueOf(const TFieldDef& def, const Variant& value) {
    // Null skips the kind's conversion, so a field of any type lets it through here and the
    // converters don't meet it on this path.
    if (value.isNull())
        return value;
    return fieldKind(def.DataType).kind->convert(def, value);
}

// Has three outcomes: a key to compare with the cell, a null Variant for a null key, and nullopt
// when the key can't be turned into a value of this field.
std::optional<Variant> locateKey(const TFieldDef& def, const Variant& key) {
    const ValueKind& kind = *fieldKind(def.DataType).kind;
    // Only word cells need a packed key; for the other forms the key is returned as given,
    // unconverted.
    if (kind.cell != CellForm::word)
        return key;
    try {
        const Variant value = fieldValueOf(def, key);
        if (value.isNull())
            return value;
        // The conversion has already brought a decimal to def.Decimals, so packing can't fail on
        // the scale: "1.5" with 2 decimals gives 150, and the date "19900315" gives the integer
        // 19900315.
        return Variant(kind.pack(value, def.Decimals));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace table
