#pragma once
// A field value, a locate key or an aggregate result: null, a 64-bit integer, a double or a
// UTF-8 string. Values compare by type first, then by content.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace table {

enum class VarType { Null, Integer, Float, String };

class Variant {
public:
    Variant() = default;
    Variant(int value) : value_(std::int64_t{value}) {}
    Variant(std::int64_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(std::string_view value) : value_(std::string(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}

    VarType type() const { return static_cast<VarType>(value_.index()); }
    bool isNull() const { return type() == VarType::Null; }

    // REQUIRES: type() is the one asked for.
    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    double real() const { return std::get<double>(value_); }
    const std::string& string() const { return std::get<std::string>(value_); }

    // The value as text: "" for null, decimal for numbers.
    std::string toString() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

// The type's name as conversion errors show it: "Null", "Int64", "Double", "String".
const char* varTypeName(VarType type);

// Converts to a 32-bit signed integer. Integers pass when they fit, floats round half to
// even, strings are parsed as decimal integers. Throws EVariantError: "Could not convert
// variant of type (%s) into type (Integer)" for null or unparsable text, "Variant overflow
// while converting variant of type (%s) into type (Integer)" when the value does not fit.
std::int32_t toInt32(const Variant& value);

}  // namespace table
