#pragma once
// A field value, a locate key or an aggregate result: null, a 64-bit integer, a double, a
// UTF-8 string, or one of the kinds the common layout's field types hold, each as itself
// rather than as text: a boolean, a date, a time of day, a date and time, an exact decimal and
// bytes. Values compare by type first, then by content.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace table {

// The order of the kinds is the order of the Variant's alternatives; the first four are the
// kinds a RecordStore cell holds (see RecordStore), the others are held in those.
enum class VarType { Null, Integer, Float, String, Boolean, Date, Time, DateTime, Decimal, Bytes };

// A day of the proleptic Gregorian calendar, years 1 to 9999. REQUIRES of every producer: a
// real day (checked by the date kind, date_kind.h, which is the way in from text).
struct Date {
    int year = 1, month = 1, day = 1;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// A time of day to the millisecond, 00:00:00.000 to 23:59:59.999.
struct Time {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    friend auto operator<=>(const Time&, const Time&) = default;
};

struct DateTime {
    Date date;
    Time time;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// An exact decimal: unscaled / 10^scale, 0 <= scale <= 18. Two decimals of one value but
// different scales (1.5 and 1.50) are different values: a field keeps the scale it declares.
struct Decimal {
    std::int64_t unscaled = 0;
    int scale = 0;
    friend auto operator<=>(const Decimal&, const Decimal&) = default;
};

// Bytes that are not text (or text in an encoding of their own): a note, a picture.
struct Bytes {
    std::string data;
    friend auto operator<=>(const Bytes&, const Bytes&) = default;
};

class Variant {
public:
    Variant() = default;
    Variant(int value) : value_(std::int64_t{value}) {}
    Variant(std::int64_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(std::string_view value) : value_(std::string(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(bool value) : value_(value) {}
    Variant(Date value) : value_(value) {}
    Variant(Time value) : value_(value) {}
    Variant(DateTime value) : value_(value) {}
    Variant(Decimal value) : value_(value) {}
    Variant(Bytes value) : value_(std::move(value)) {}

    VarType type() const { return static_cast<VarType>(value_.index()); }
    bool isNull() const { return type() == VarType::Null; }

    // REQUIRES: type() is the one asked for.
    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    double real() const { return std::get<double>(value_); }
    const std::string& string() const { return std::get<std::string>(value_); }
    bool boolean() const { return std::get<bool>(value_); }
    const Date& date() const { return std::get<Date>(value_); }
    const Time& time() const { return std::get<Time>(value_); }
    const DateTime& dateTime() const { return std::get<DateTime>(value_); }
    const Decimal& decimal() const { return std::get<Decimal>(value_); }
    const Bytes& bytes() const { return std::get<Bytes>(value_); }

    // The value as text: "" for null, decimal for numbers, the table file's form for the
    // typed kinds (TRUE, 19900315, 14:30:05000, 1234.50), the bytes themselves for bytes.
    std::string toString() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, bool, Date, Time, DateTime,
                 Decimal, Bytes>
        value_;
};

// What a RecordStore cell holds, in the order cells of different kinds compare: null first,
// then numbers (whole or not, compared by value), then text. The typed kinds are held as one
// of these (see RecordStore::cellForm) and are no cell's kind: they rank after all three.
enum class CellRank { Null, Number, Text, NotACell };
// Inline: the sort asks it of both sides of every comparison.
inline CellRank cellRank(VarType type) {
    switch (type) {
        case VarType::Null:
            return CellRank::Null;
        case VarType::Integer:
        case VarType::Float:
            return CellRank::Number;
        case VarType::String:
            return CellRank::Text;
        default:
            return CellRank::NotACell;
    }
}

// The type's name as conversion errors show it: "Null", "Int64", "Double", "String",
// "Boolean", "Date", "Time", "DateTime", "FMTBcd", "Bytes".
const char* varTypeName(VarType type);

// Converts to a 32-bit signed integer. Integers pass when they fit, floats and exact
// decimals round half to even, strings are parsed as decimal integers. Throws EVariantError: "Could
// not convert variant of type (%s) into type (Integer)" for null, unparsable text and the typed
// kinds, "Variant overflow while converting variant of type (%s) into type (Integer)" when the
// value does not fit.
std::int32_t toInt32(const Variant& value);

}  // namespace table
