/*
 * Describes the floating-point kind, whose cells hold the double itself, so the word functions are
 * null. Conversion takes a Float as it is, turns an Integer into a double and parses a String;
 * other types, and text that parse rejects, are refused.
 */
#include "store/kinds/float_kind.h"

#include "store/field_defs.h"

namespace table::float_kind {

WidestForm widest(int) {
    return {8, {}};
}

WidestForm widestMoney(int) {
    return {14, {}};
}

const ValueKind kKind = {
    VarType::Float,
    CellForm::real,
    SumForm::real,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    [](std::string_view, const ValueRule&) { return std::string("a number of its range"); },
    [](const TFieldDef& def, const Variant& value) {
        if (value.type() == VarType::Float)
            return value;
        // Beyond 2^53 in magnitude an integer may be rounded here.
        if (value.type() == VarType::Integer)
            return Variant(static_cast<double>(value.integer()));
        double parsed = 0;
        if (value.type() != VarType::String || !parse(value.string(), parsed))
            refuseConversion(def, value);
        return Variant(parsed);
    },
};

}  // namespace table::float_kind
