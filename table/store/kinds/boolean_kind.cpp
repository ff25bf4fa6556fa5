#include "store/kinds/boolean_kind.h"

#include <algorithm>

#include "kinds/conversions.h"
#include "text/ascii.h"

namespace table::boolean_kind {
namespace {

std::int64_t pack(const bool& value) {
    return value ? 1 : 0;
}

}  // namespace

std::optional<bool> parse(std::string_view text) {
    if (equalsIgnoringAsciiCase(text, kTrue))
        return true;
    if (equalsIgnoringAsciiCase(text, kFalse))
        return false;
    return std::nullopt;
}

const ValueKind kKind = {
    VarType::Boolean,
    CellForm::word,
    SumForm::none,
    [](std::string_view text, const ValueRule&, std::int64_t& word) {
        const std::optional<bool> value = parse(text);
        if (value)
            word = pack(*value);
        return value.has_value();
    },
    [](std::int64_t word, int, char* out) {
        const std::string_view text = write(word != 0);
        return std::copy(text.begin(), text.end(), out);
    },
    kFalse.size(),
    [](const Variant& value, int) { return pack(value.boolean()); },
    [](std::int64_t word, int) { return Variant(word != 0); },
    [](std::string_view, const ValueRule&) { return std::string("TRUE or FALSE"); },
    [](const TFieldDef& def, const Variant& value) {
        if (value.type() == VarType::Boolean)
            return value;
        std::optional<bool> flag;
        if (value.type() == VarType::String)
            flag = parse(value.string());
        if (!flag)
            refuseConversion(def, value);
        return Variant(*flag);
    },
};

}  // namespace table::boolean_kind
