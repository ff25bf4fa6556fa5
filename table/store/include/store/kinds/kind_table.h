#pragma once
// The kinds' table: for each field type, its name, the kind of value it holds and how it is
// declared in a table file and shown; the type codes a file may give a field; and the calls
// made through it. The one place that goes from a field type or a value's VarType to its kind.

#include <cstdint>
#include <optional>
#include <span>

#include "store/field_defs.h"
#include "store/kinds/value_kind.h"
#include "store/variant.h"

namespace table {

// What a field's declaration in a table file gives beside its type.
enum class Declares : std::uint8_t {
    nothing,
    range,       // a whole-number type: the range its code names
    characters,  // text: WIDTH, in bytes of the code's character size
    digits,      // an exact decimal: WIDTH, its digits in all, and DECIMALS
};

struct FieldKind {
    TFieldType type;
    const char* name;  // in messages: "string", "date", "fixed-point", …
    const ValueKind* kind;
    Declares declares;
    DisplayForm display;
    NoteText note;
    bool numeric;  // a grid aligns the values right
    // The code and SUBTYPE a save gives a field of this type that no file declared.
    const char* writtenCode;
    const char* writtenSubtype;
    // How wide the grid makes a column of the field, of declared `size`.
    WidestForm (*widest)(int size);
};

const FieldKind& fieldKind(TFieldType type);
// The kind of a value of `type`; null for VarType::Null.
const ValueKind* valueKind(VarType type);

// A fieldtype code a table file may give, with the field it makes.
struct FileCode {
    const char* code;
    TFieldType type;
    std::int64_t min = INT64_MIN, max = INT64_MAX;  // the range of a whole-number type
    int widthBytesPerCharacter = 0;                 // text types: what WIDTH counts
    bool common = true;                             // false: the earlier layout's code
};
std::span<const FileCode> fileCodes();

// A SUBTYPE a file may give on a type code, with the field it makes of it.
struct SubtypeCode {
    const char* code;
    const char* subtype;
    TFieldType type;
};
std::span<const SubtypeCode> subtypeCodes();

// The value converted to what a field of `def`'s type holds; null stays null. Throws
// EConvertError, naming the field and the value, when it is no value of that type.
Variant fieldValueOf(const TFieldDef& def, const Variant& value);

// The key Locate compares with the cells of a field of `def`: for a kind packed into words,
// `key` converted as a value set on the field is and packed as its cells are; nullopt when it
// does not convert, so that it matches nothing. Other keys are compared as they are.
std::optional<Variant> locateKey(const TFieldDef& def, const Variant& key);

}  // namespace table
