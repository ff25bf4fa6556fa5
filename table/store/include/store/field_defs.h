#pragma once
// Definitions of fields and indexes, as a table stores them and as data packets carry them.

#include <string>
#include <vector>

namespace table {

enum class TFieldType { ftString, ftInteger, ftAutoInc, ftFloat };

// Field attribute flags.
enum TFieldAttribute : unsigned { faReadonly = 1u << 0, faRequired = 1u << 1 };

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;  // characters, for ftString; 0 otherwise
    unsigned Attributes = 0;

    bool readOnly() const { return (Attributes & faReadonly) != 0; }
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
    std::string Fields;  // one field name
    unsigned Options = 0;
    friend bool operator==(const TIndexDef&, const TIndexDef&) = default;
};
using TIndexDefs = std::vector<TIndexDef>;

// The type's name in messages: "string", "integer", "autoinc", "float".
const char* fieldTypeName(TFieldType type);

// Index of the field called `name` in `fields`, or -1.
int findField(const TFieldDefs& fields, const std::string& name);

}  // namespace table
