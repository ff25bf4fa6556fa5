/*
 * Converts values to whole numbers and holds them to the field's own range. Integers are taken as
 * they are, floats are rounded and text is parsed; the range test then applies to all three.
 */
#include "store/kinds/integer_kind.h"

#include <cmath>

#include "store/errors.h"
#include "store/field_defs.h"

namespace table::integer_kind {

// The full 64-bit range is shown in powers of two, not as two 19-digit numbers.
std::string rangeText(std::int64_t min, std::int64_t max) {
    if (min == INT64_MIN && max == INT64_MAX)
        return "-2^63 to 2^63-1";
    return std::to_string(min) + " to " + std::to_string(max);
}

WidestForm widest(int) {
    return {8, {}};
}

namespace {

Variant convert(const TFieldDef& def, const Variant& value) {
    std::int64_t number = 0;
    if (value.type() == VarType::Integer) {
        number = value.integer();
    } else if (value.type() == VarType::Float) {
        // Rounds by the current mode, by default to the nearest with ties to even, so 2.5 gives 2
        // and 3.5 gives 4.
        number = static_cast<std::int64_t>(std::nearbyint(value.real()));
    } else if (value.type() != VarType::String ||
               parseInt64(value.string(), number) != NumberStatus::ok) {
        refuseConversion(def, value);
    }
    if (number < def.MinValue || number > def.MaxValue) {
        throw EConvertError("'" + value.toString() + "' is out of range for the field '" +
                            def.Name + "', which holds " + std::to_string(def.MinValue) + " to " +
                            std::to_string(def.MaxValue));
    }
    return number;
}

}  // namespace

const ValueKind kKind = {
    VarType::Integer,
    CellForm::integer,
    SumForm::whole,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    [](std::string_view, const ValueRule& rule) {
        return "a whole number from " + rangeText(rule.min, rule.max);
    },
    &convert,
};

}  // namespace table::integer_kind
