/*
 * Turns variants into text and into 32-bit integers. toString writes each type in its own form,
 * while toInt32 accepts numbers and numeric text, rounds fractions half to even and sends
 * integers, text and decimals through narrow for the range check. A value that fails raises
 * EVariantError, worded differently for a type or text that cannot convert and for a number that
 * is too large.
 */
#include "store/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "store/errors.h"
#include "store/kinds/boolean_kind.h"
#include "store/kinds/date_kind.h"
#include "store/kinds/date_time_kind.h"
#include "store/kinds/decimal_kind.h"
#include "store/kinds/time_kind.h"
#include "text/numbers.h"

namespace table {
namespace {

[[noreturn]] void cannotConvert(VarType from) {
    throw EVariantError(std::string("Could not convert variant of type (") + varTypeName(from) +
                        ") into type (Integer)");
}

[[noreturn]] void overflow(VarType from) {
    throw EVariantError(std::string("Variant overflow while converting variant of type (") +
                        varTypeName(from) + ") into type (Integer)");
}

// `from` is the type the value came from, and serves only to name it in the error.
std::int32_t narrow(std::int64_t value, VarType from) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        overflow(from);
    }
    return static_cast<std::int32_t>(value);
}

// The whole number nearest `value`, half to even, as for floats. Exact: no double on the way.
std::int64_t roundHalfToEven(const Decimal& value) {
    // With scale 1 the unit is 10: 25 gives 2 rest 5, a tie with 2 even, so 2; 35 gives 3 rest 5,
    // odd, so 4; -35 goes to -4, as the step follows the sign of the rest.
    const std::int64_t unit = decimal_kind::powerOfTen(value.scale);
    std::int64_t whole = value.unscaled / unit;  // towards zero
    const std::int64_t rest = value.unscaled % unit;
    // |rest| against half a unit, without forming 2 * rest (which may overflow at scale 18).
    const std::int64_t magnitude = rest < 0 ? -rest : rest;
    const std::int64_t half = unit / 2;
    // At scale 0 the unit is 1 and both half and rest are 0, which looks like a tie; without `unit
    // > 1` each odd whole number would be moved by one.
    if (magnitude > half || (magnitude == half && unit > 1 && whole % 2 != 0))
        whole += rest < 0 ? -1 : 1;
    return whole;
}

}  // namespace

std::string Variant::toString() const {
    switch (type()) {
        case VarType::Null:
            return {};
        case VarType::Integer:
            return std::to_string(integer());
        case VarType::Float: {
            // The shortest form that reads back as the same double takes at most 24 characters, so
            // to_chars does not run out of room.
            char buffer[32];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, real());
            return std::string(buffer, result.ptr);
        }
        case VarType::String:
            return string();
        case VarType::Boolean:
            return std::string(boolean_kind::write(boolean()));
        case VarType::Date: {
            char text[date_kind::kChars];
            // write returns the length, which bounds the string, so the buffer needs no
            // terminator.
            return std::string(text, date_kind::write(date(), text));
        }
        case VarType::Time: {
            char text[time_kind::kChars];
            return std::string(text, time_kind::write(time(), text));
        }
        case VarType::DateTime: {
            char text[date_time_kind::kChars];
            return std::string(text, date_time_kind::write(dateTime(), text));
        }
        case VarType::Decimal:
            return decimal_kind::toString(decimal());
        case VarType::Bytes:
            return bytes().data;
    }
    return {};
}

const char* varTypeName(VarType type) {
    switch (type) {
        case VarType::Null:
            return "Null";
        case VarType::Integer:
            return "Int64";
        case VarType::Float:
            return "Double";
        case VarType::String:
            return "String";
        case VarType::Boolean:
            return "Boolean";
        case VarType::Date:
            return "Date";
        case VarType::Time:
            return "Time";
        case VarType::DateTime:
            return "DateTime";
        case VarType::Decimal:
            return "FMTBcd";
        case VarType::Bytes:
            return "Bytes";
    }
    return "Unknown";
}

// Throws for Null too, rather than taking it as 0.
std::int32_t toInt32(const Variant& value) {
    switch (value.type()) {
        case VarType::Null:
            cannotConvert(VarType::Null);
        case VarType::Integer:
            return narrow(value.integer(), VarType::Integer);
        case VarType::Float: {
            double v = value.real();
            if (std::isnan(v))
                cannotConvert(VarType::Float);
            // nearbyint rounds half to even in the default rounding mode.
            double rounded = std::nearbyint(v);
            // The range is tested on the rounded double, before the cast, which is undefined for a
            // value that does not fit. 2147483647.5 rounds to 2147483648 and overflows. The
            // negated form would also catch a NaN.
            if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
                  rounded <= std::numeric_limits<std::int32_t>::max())) {
                overflow(VarType::Float);
            }
            return static_cast<std::int32_t>(rounded);
        }
        case VarType::String: {
            std::string_view text = value.string();
            // A variant's text may carry a "+", as a number typed by a user may.
            if (text.starts_with('+'))
                text.remove_prefix(1);
            std::int64_t parsed = 0;
            // Text that is a number beyond 64 bits counts as overflow; text that is no whole
            // number, such as "abc", as a failed conversion.
            NumberStatus status = parseInt64(text, parsed);
            if (status == NumberStatus::outOfRange)
                overflow(VarType::String);
            if (status != NumberStatus::ok)
                cannotConvert(VarType::String);
            // Text can fit 64 bits and still be too large here: "3000000000" parses, then
            // overflows in narrow.
            return narrow(parsed, VarType::String);
        }
        case VarType::Decimal:
            return narrow(roundHalfToEven(value.decimal()), VarType::Decimal);
        default:
            break;
    }
    // Booleans, dates, times and bytes end here: they have no integer form.
    cannotConvert(value.type());
}

}  // namespace table
