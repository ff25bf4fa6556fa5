/*
 * Handles fixed-point numbers as a 64-bit unscaled integer with a scale, so 12.50 is 1250 at scale
 * 2, without passing through floating point. A cell's word holds the unscaled part alone and the
 * column supplies the scale, so a value is brought to that scale when it is packed. parse and
 * rescale refuse what they can't hold exactly, and checkDigits sets the limits on width and
 * decimals that parse relies on.
 */
#include "store/kinds/decimal_kind.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "store/field_defs.h"

namespace table::decimal_kind {
namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Sets `value`, at scale `decimals`, only when the status is ok. With width 6 and decimals 2,
// "-0012.5" loses its sign and leading zeros, gathers 125, is multiplied by 10 for the absent
// decimal and ends as -1250.
Status parse(std::string_view text, int width, int decimals, Decimal& value) {
    const bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // At least one digit must stand before the point, and after it when there is one, so ".5" and
    // "5." are refused. A second point lands in `fraction` and fails allDigits.
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty())) {
        return Status::notADecimal;
    }
    if (fraction.size() > static_cast<std::size_t>(decimals))
        return Status::tooManyDecimals;
    // For all zeros the search gives npos, which min cuts to the text's length, so "000" leaves no
    // digits to count.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    // Room is kept for all `decimals`, even those the text leaves out, so the padded result stays
    // within the digits allowed.
    const std::size_t wholeRoom = static_cast<std::size_t>(std::min(width, kMostDigits) - decimals);
    if (whole.size() > wholeRoom)
        return Status::tooManyDigits;
    std::int64_t unscaled = 0;
    for (char c : whole)
        unscaled = unscaled * 10 + (c - '0');
    for (char c : fraction)
        unscaled = unscaled * 10 + (c - '0');
    unscaled *= kPowers[static_cast<std::size_t>(decimals) - fraction.size()];
    value = {negative ? -unscaled : unscaled, decimals};
    return Status::ok;
}

bool fitsWidth(const Decimal& value, int width) {
    // Negating as unsigned gives the right magnitude even for INT64_MIN, whose negation doesn't
    // fit in int64_t.
    const std::uint64_t magnitude = value.unscaled < 0
                                        ? 0 - static_cast<std::uint64_t>(value.unscaled)
                                        : static_cast<std::uint64_t>(value.unscaled);
    return magnitude < static_cast<std::uint64_t>(kPowers[std::min(width, kMostDigits)]);
}

char* write(const Decimal& value, char* out) {
    std::uint64_t magnitude = value.unscaled < 0 ? 0 - static_cast<std::uint64_t>(value.unscaled)
                                                 : static_cast<std::uint64_t>(value.unscaled);
    if (value.unscaled < 0)
        *out++ = '-';
    char digits[kMostChars];
    int count = 0;
    // Goes on until there is a digit before the point: 5 at scale 2 yields 5, 0, 0 and is written
    // 0.05.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || count <= value.scale);
    for (int i = count; i-- > 0;) {
        *out++ = digits[i];
        if (i == value.scale && i != 0)
            *out++ = '.';
    }
    return out;
}

std::string toString(const Decimal& value) {
    char text[kMostChars];
    return std::string(text, write(value, text));
}

bool rescale(const Decimal& value, int scale, Decimal& result) {
    if (scale >= value.scale) {
        const std::int64_t factor = kPowers[scale - value.scale];
        // Dividing the limits finds an overflow before the multiplication, where it would be
        // undefined behaviour.
        if (value.unscaled > INT64_MAX / factor || value.unscaled < INT64_MIN / factor)
            return false;
        result = {value.unscaled * factor, scale};
        return true;
    }
    const std::int64_t factor = kPowers[value.scale - scale];
    // Digits are dropped only when they are zeros: from scale 2 to 1, 1250 becomes 125 but 1255 is
    // refused.
    if (value.unscaled % factor != 0)
        return false;
    result = {value.unscaled / factor, scale};
    return true;
}

namespace {

// What a fixed-point field of `rule` expects of `value`, which it refused.
std::string expected(std::string_view value, const ValueRule& rule) {
    Decimal ignored;
    const std::string digits = std::to_string(std::min(rule.width, kMostDigits) - rule.decimals);
    switch (parse(value, rule.width, rule.decimals, ignored)) {
        case Status::tooManyDecimals:
            return "a decimal with at most " + std::to_string(rule.decimals) +
                   " digits after the point, its DECIMALS";
        case Status::tooManyDigits:
            return "a decimal with at most " + digits + " digits before the point (" +
                   (rule.width > kMostDigits
                        ? "this program holds " + std::to_string(kMostDigits) + " digits in all"
                        : "its WIDTH less its DECIMALS") +
                   ")";
        default:
            return "a decimal written with \".\", such as 1234.50 (no exponent, no \"+\")";
    }
}

Variant convert(const TFieldDef& def, const Variant& value) {
    Decimal decimal;
    bool ok = false;
    if (value.type() == VarType::Decimal) {
        ok = rescale(value.decimal(), def.Decimals, decimal) && fitsWidth(decimal, def.Size);
    } else if (value.type() == VarType::Integer || value.type() == VarType::String) {
        // An integer goes through its text, so 12 in a field with 2 decimals becomes 1200
        // unscaled. A Float reaches neither branch and is refused.
        ok = parse(value.toString(), def.Size, def.Decimals, decimal) == Status::ok;
    }
    if (!ok)
        refuseConversion(def, value);
    return decimal;
}

}  // namespace

std::string checkDigits(std::int64_t digits, std::int64_t decimals, const std::string& name) {
    if (digits < 1 || digits > INT_MAX) {
        return "the fixed-point field " + name +
               " needs a WIDTH, its digits in all, that is a whole number from 1";
    }
    // DECIMALS may not exceed the digits held, or the room for whole digits in parse would fall
    // below zero. A WIDTH above kMostDigits is still accepted, and parse caps it.
    const std::int64_t mostDecimals = std::min<std::int64_t>(digits, kMostDigits);
    if (decimals < 0 || decimals > mostDecimals) {
        return "the fixed-point field " + name +
               " needs DECIMALS, its digits after the point, a whole number from 0 to " +
               std::to_string(mostDecimals);
    }
    return {};
}

const ValueKind kKind = {
    VarType::Decimal,
    CellForm::word,
    SumForm::units,
    [](std::string_view text, const ValueRule& rule, std::int64_t& word) {
        Decimal decimal;
        if (parse(text, rule.width, rule.decimals, decimal) != Status::ok)
            return false;
        word = decimal.unscaled;
        return true;
    },
    [](std::int64_t word, int scale, char* out) {
        return write({word, scale}, out);
    },
    kMostChars,
    [](const Variant& value, int scale) {
        Decimal scaled;
        if (!rescale(value.decimal(), scale, scaled))
            throw std::invalid_argument("A decimal does not fit its column's scale");
        return scaled.unscaled;
    },
    [](std::int64_t word, int scale) {
        return Variant(Decimal{word, scale});
    },
    &expected,
    &convert,
};

}  // namespace table::decimal_kind
