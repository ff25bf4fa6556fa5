#pragma once
// What every kind of value is made of: how its cells hold it, how a table file writes it, how
// a caller's value becomes one, how it is summed and shown. Each kind fills one ValueKind in
// its own unit (text_kind.h, integer_kind.h, …); kind_table.h says which field types hold
// which kind. The reader, the writer, the store, the dataset and the grid ask the kind rather
// than switch over types themselves, so that a new kind is its unit and its row in the table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/variant.h"

namespace table {

struct TFieldDef;

// How a RecordStore cell holds a kind's values: as text, as bytes in a text cell, as a whole
// number or a double of its own, or packed into a whole number that orders as the values do.
enum class CellForm : std::uint8_t { text, bytes, integer, real, word };

// How SUM and AVG take a kind's values: not at all, as whole numbers, as doubles, or as
// whole numbers of units of the field's decimals.
enum class SumForm : std::uint8_t { none, whole, real, units };

// What a field's values are checked against as a table file is read: a whole-number type's
// range, a fixed-point type's digits in all and after the point.
struct ValueRule {
    std::int64_t min = INT64_MIN, max = INT64_MAX;
    int width = 0, decimals = 0;
};

struct ValueKind {
    VarType value;  // what Variant holds the kind's values as
    CellForm cell;
    SumForm sum;
    // For CellForm::word: the cell's word of the file's text of a value, false when the text
    // is no value of the rule; the file's text of a word at `out`, returning its end (room for
    // mostChars bytes); the word of a value of `scale` decimals, and back.
    bool (*parseWord)(std::string_view text, const ValueRule& rule, std::int64_t& word);
    char* (*writeWord)(std::int64_t word, int scale, char* out);
    std::size_t mostChars;
    // Throws std::invalid_argument for a decimal that does not fit the scale.
    std::int64_t (*pack)(const Variant& value, int scale);
    Variant (*unpack)(std::int64_t word, int scale);
    // What a file's value of a field of `rule` has to be, for the reader's message on `text`,
    // which it is not: "TRUE or FALSE".
    std::string (*expected)(std::string_view text, const ValueRule& rule);
    // `value`, not null, as a value of a field of `def`; throws EConvertError naming the
    // field and the value when it is none.
    Variant (*convert)(const TFieldDef& def, const Variant& value);
};

// How the grid shows a field's values. The grid formats them in the desktop's locale from the
// parts a Variant of the kind holds (a date's year, month and day; a decimal's digits).
enum class DisplayForm : std::uint8_t {
    asHeld,  // text and plain numbers, as the table holds them
    flag,    // a boolean, as a word
    date,    // with a four-digit year
    time,    // to the second
    dateTime,
    decimal,  // all its digits, in the locale's signs
    money,    // the locale's currency form with two decimals
    note,     // the first line of its text
    picture,  // its size
    data,     // other bytes: their size
};

// The bytes of a note are its text in one of these encodings.
enum class NoteText : std::uint8_t {
    none,              // not a note
    utf8OrSingleByte,  // UTF-8 when they are, else windows-1251
    utf16le,
};

// The widest a field's value is shown: `characters` of the font's average width, or, when
// there are samples, the widest of those as the grid writes them.
struct WidestForm {
    int characters = 0;
    std::vector<Variant> samples;
};

// The text of a conversion's refusal: "'x' is not a valid date value for the field 'Born'".
[[noreturn]] void refuseConversion(const TFieldDef& def, const Variant& value);

}  // namespace table
