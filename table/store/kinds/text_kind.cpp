/*
 * Describes the text kind: a value of another type is converted by taking its text, and text too
 * long for the field is cut, not refused.
 */
#include "store/kinds/text_kind.h"

#include <algorithm>

#include "store/field_defs.h"
#include "text/utf8.h"

namespace table::text_kind {

WidestForm widest(int size) {
    return {std::max(size, 1), {}};
}

const ValueKind kKind = {
    VarType::String,
    CellForm::text,
    SumForm::none,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    [](std::string_view, const ValueRule&) { return std::string("a value of its type"); },
    [](const TFieldDef& def, const Variant& value) {
        std::string text = value.toString();
        // A Size of zero or less sets no limit; utf8Prefix picks where the cut falls.
        if (def.Size > 0)
            text.resize(utf8Prefix(text, static_cast<std::size_t>(def.Size)).size());
        return Variant(std::move(text));
    },
};

}  // namespace table::text_kind
