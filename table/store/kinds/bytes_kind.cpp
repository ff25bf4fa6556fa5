#include "store/kinds/bytes_kind.h"

#include "store/field_defs.h"
#include "store/kinds/kind_table.h"
#include "text/encoding.h"

namespace table::bytes_kind {

WidestForm widest(int) {
    return {20, {}};
}

const ValueKind kKind = {
    VarType::Bytes,
    CellForm::bytes,
    SumForm::none,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    [](std::string_view, const ValueRule&) {
        return std::string(
            "base64 (the letters A-Z and a-z, digits, \"+\" and \"/\" in groups of four, the "
            "last one padded with \"=\")");
    },
    [](const TFieldDef& def, const Variant& value) {
        if (value.type() == VarType::Bytes)
            return value;
        if (value.type() != VarType::String)
            refuseConversion(def, value);
        if (fieldKind(def.DataType).note != NoteText::utf16le)
            return Variant(Bytes{value.string()});
        std::string bytes;
        appendUtf8AsUtf16LE(value.string(), bytes);
        return Variant(Bytes{std::move(bytes)});
    },
};

}  // namespace table::bytes_kind
