#pragma once
// Definitions of fields and indexes, as a table stores them and as data packets carry them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/variant.h"

namespace table {

// The field types, named as the class library the program's interface follows names them.
enum class TFieldType {
    ftString,
    ftInteger,  // any whole number; TFieldDef's range says which
    ftAutoInc,
    ftFloat,
    ftWideString,  // text declared in two-byte characters
    ftFixedChar,   // text of a fixed width
    ftGuid,        // a GUID's text
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,  // a date and time declared as SQL's
    ftBCD,        // an exact decimal
    ftFMTBcd,     // an exact decimal, declared formatted
    ftCurrency,   // a floating-point amount of money
    ftMemo,       // a note in bytes of a single-byte encoding or UTF-8
    ftWideMemo,   // a note in UTF-16LE bytes
    ftFmtMemo,    // a note with formatting markup
    ftBlob,       // bytes
    ftGraphic,    // a picture's bytes
};

// Field attribute flags.
enum TFieldAttribute : unsigned { faReadonly = 1u << 0, faRequired = 1u << 1 };

// A name and its value, as an attribute of the file's markup has them.
using NamedValue = std::pair<std::string, std::string>;

// How a table file declared a field: the FIELD element's attributes and PARAM children, in
// file order, with their references resolved. A save writes them back as they were, so that
// what the program does not interpret survives it. Empty for a field the program defined.
struct FieldDeclaration {
    std::vector<NamedValue> attributes;
    std::vector<std::vector<NamedValue>> params;  // each PARAM's attributes
    bool empty() const { return attributes.empty(); }
    friend bool operator==(const FieldDeclaration&, const FieldDeclaration&) = default;
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;  // characters, for text; digits in all, for exact decimals; 0 otherwise
    unsigned Attributes = 0;
    int Decimals = 0;  // exact decimals: digits after the point
    // Whole numbers: the range of the declared type.
    std::int64_t MinValue = INT64_MIN, MaxValue = INT64_MAX;
    // The name of the field's attribute in a table file's rows, when it is not Name (a name
    // with a blank, say, which XML names cannot hold).
    std::string AttrName{};
    FieldDeclaration Declared{};

    bool readOnly() const { return (Attributes & faReadonly) != 0; }
    const std::string& attrName() const { return AttrName.empty() ? Name : AttrName; }
    friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};
using TFieldDefs = std::vector<TFieldDef>;

// Index option flags.
enum TIndexOption : unsigned {
    ixPrimary = 1u << 0,
    ixUnique = 1u << 1,
    ixDescending = 1u << 2,
    ixCaseInsensitive = 1u << 3,
};

struct TIndexDef {
    std::string Name;
    std::string Fields;  // one field, by the name of its attribute in a file's rows
    unsigned Options = 0;
    friend bool operator==(const TIndexDef&, const TIndexDef&) = default;
};
using TIndexDefs = std::vector<TIndexDef>;

// The type's name in messages: "string", "integer", "autoinc", "float", "boolean", "date", ….
const char* fieldTypeName(TFieldType type);

// The kind of value a field of `type` holds.
VarType valueType(TFieldType type);
// True for fields of numbers, which a grid aligns right.
bool isNumericField(TFieldType type);

// Index of the field called `name` in `fields`, or -1.
int findField(const TFieldDefs& fields, const std::string& name);
// Index of the field an index definition names: the field whose row attribute is `name`, else
// the one called `name`; -1 when there is neither.
int findIndexField(const TFieldDefs& fields, const std::string& name);

}  // namespace table
