#pragma once
// The conversion the kinds whose values a file writes in one form share.

#include <optional>
#include <string_view>

#include "store/field_defs.h"
#include "store/kinds/value_kind.h"

namespace table::conversions {

// A value given as itself, of `type`, or as text in the table file's form.
template <class Value>
Variant itselfOrFileText(const TFieldDef& def, const Variant& value, VarType type,
                         const Value& (Variant::*get)() const,
                         std::optional<Value> (*parse)(std::string_view)) {
    if (value.type() == type)
        return (value.*get)();
    std::optional<Value> parsed;
    if (value.type() == VarType::String)
        parsed = parse(value.string());
    if (!parsed)
        refuseConversion(def, value);
    return *parsed;
}

// The kind of values of `type` that a file writes in one form and a cell packs into a word
// (a date, a time, a date and time): `get` is the Variant's accessor for them.
template <class Value, VarType type, std::optional<Value> (*parse)(std::string_view),
          char* (*write)(const Value&, char*), std::int64_t (*pack)(const Value&),
          Value (*unpack)(std::int64_t), const Value& (Variant::*get)() const>
constexpr ValueKind wordKind(std::size_t mostChars,
                             std::string (*expected)(std::string_view, const ValueRule&)) {
    return {
        type,
        CellForm::word,
        SumForm::none,
        [](std::string_view text, const ValueRule&, std::int64_t& word) {
            const std::optional<Value> value = parse(text);
            if (value)
                word = pack(*value);
            return value.has_value();
        },
        [](std::int64_t word, int, char* out) { return write(unpack(word), out); },
        mostChars,
        [](const Variant& value, int) { return pack((value.*get)()); },
        [](std::int64_t word, int) { return Variant(unpack(word)); },
        expected,
        [](const TFieldDef& def, const Variant& value) {
            return itselfOrFileText(def, value, type, get, parse);
        },
    };
}

}  // namespace table::conversions
