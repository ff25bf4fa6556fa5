/*
 * Answers questions about field definitions: a type's name for messages, the kind of value it
 * holds, and where a named field stands. Several declared types share one name or one kind of
 * value, so neither mapping can be reversed. The lookups are linear scans that compare names
 * exactly, capitals included, and return the first match.
 */
#include "store/field_defs.h"

namespace table {

const char* fieldTypeName(TFieldType type) {
    // There is no default case, so compilers that warn about unhandled enumerators point here when
    // a type is added. A value outside the enumeration reaches the return at the end.
    switch (type) {
        case TFieldType::ftString:
            return "string";
        case TFieldType::ftInteger:
            return "integer";
        case TFieldType::ftAutoInc:
            return "autoinc";
        case TFieldType::ftFloat:
            return "float";
        case TFieldType::ftWideString:
            return "wide string";
        case TFieldType::ftFixedChar:
            return "fixed-width string";
        case TFieldType::ftGuid:
            return "GUID";
        case TFieldType::ftBoolean:
            return "boolean";
        case TFieldType::ftDate:
            return "date";
        case TFieldType::ftTime:
            return "time";
        case TFieldType::ftDateTime:
        case TFieldType::ftTimeStamp:
            return "date-time";
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
            return "fixed-point";
        case TFieldType::ftCurrency:
            return "money";
        case TFieldType::ftMemo:
        case TFieldType::ftWideMemo:
        case TFieldType::ftFmtMemo:
            return "note";
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
            return "binary";
    }
    return "unknown";
}

// Decides how a field's values are represented, whatever its declared name suggests: money is
// Float rather than Decimal, a GUID is String, and notes are Bytes like pictures.
VarType valueType(TFieldType type) {
    switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftFixedChar:
        case TFieldType::ftGuid:
            return VarType::String;
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
            return VarType::Integer;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return VarType::Float;
        case TFieldType::ftBoolean:
            return VarType::Boolean;
        case TFieldType::ftDate:
            return VarType::Date;
        case TFieldType::ftTime:
            return VarType::Time;
        case TFieldType::ftDateTime:
        case TFieldType::ftTimeStamp:
            return VarType::DateTime;
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
            return VarType::Decimal;
        case TFieldType::ftMemo:
        case TFieldType::ftWideMemo:
        case TFieldType::ftFmtMemo:
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
            return VarType::Bytes;
    }
    return VarType::String;
}

bool isNumericField(TFieldType type) {
    // Going through valueType makes autoinc and money fields count as numeric, with no second list
    // of types to keep in step. Booleans and dates do not count.
    VarType kind = valueType(type);
    return kind == VarType::Integer || kind == VarType::Float || kind == VarType::Decimal;
}

int findField(const TFieldDefs& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int findIndexField(const TFieldDefs& fields, const std::string& name) {
    // Attribute names of all fields are tried before any plain name. If field 0 is "A" with
    // attribute "B" and field 1 is "B", then "B" finds field 0.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].attrName() == name)
            return static_cast<int>(i);
    }
    // Reached when no attribute matches, for instance when an index uses the Name of a field whose
    // attribute differs.
    return findField(fields, name);
}

}  // namespace table
