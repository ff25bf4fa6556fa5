/*
 * Looks up the locale parameter among a packet's uninterpreted parameters and tests whether field
 * and index definitions can be carried by a table file. The checks stop at the first problem and
 * return it as a value, with an empty text for success, leaving it to the caller to report. The
 * field check also fills two name tables as it goes, which a caller can keep for later lookups.
 */
#include "packet_format.h"

#include <string_view>

#include "packet/data_packet.h"
#include "xml_text.h"

namespace table {

// The first match wins, and its text is returned unparsed.
std::optional<std::string_view> windowsLocaleId(const PacketParams& params) {
    for (const auto& [name, value] : params.otherParams) {
        if (name == packet_format::kLocaleId)
            return value;
    }
    return std::nullopt;
}

}  // namespace table

namespace table::packet_format {

// For callers that need only the verdict; the tables are dropped.
DefinitionProblem checkFieldList(const TFieldDefs& fields) {
    NameTable names, attributes;
    return checkFieldList(fields, names, attributes);
}

// Both tables must come in empty: one insertion per field, in order, is what makes a name's number
// its field's index.
DefinitionProblem checkFieldList(const TFieldDefs& fields, NameTable& names,
                                 NameTable& attributes) {
    names.reserve(fields.size());
    attributes.reserve(fields.size());
    // Each name's slots are asked for kAhead fields before they are filled, as they lie far
    // apart in the tables of a long list.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& name = fields[i].Name;
        const std::string& attribute = fields[i].attrName();
        // With 10 fields, field 0 prefetches for field 8 and field 1 for field 9; later ones have
        // nothing left to ask for.
        if (i + kAhead < fields.size()) {
            names.prefetch(fields[i + kAhead].Name);
            attributes.prefetch(fields[i + kAhead].attrName());
        }
        if (!isXmlName(attribute)) {
            return {i, "the field name " + quoteForMessage(attribute) +
                           " is not an XML name, so rows cannot store its values (a name "
                           "starts with a letter or \"_\" and holds letters, digits, \"_\", "
                           "\"-\" and \".\")"};
        }
        // Needs its own test, as this is a valid XML name.
        if (attribute == kRowState) {
            return {i, std::string("a field is named ") + kRowState +
                           ", the attribute that holds a row's state in the change log"};
        }
        if (valueType(fields[i].DataType) == VarType::String && fields[i].Size < 1) {
            return {i, "the string field " + quoteForMessage(name) + " has the width " +
                           std::to_string(fields[i].Size) + "; it needs one of at least 1"};
        }
        if (!names.insert(name).second)
            return {i, "two fields are named " + quoteForMessage(name)};
        // Fields with different names can still share an attribute, hence the second table.
        if (!attributes.insert(attribute).second) {
            return {i, "two fields store their values in the row attribute " +
                           quoteForMessage(attribute)};
        }
    }
    return {};
}

// Index problems carry 0 as their field, so only the text tells whether there is one.
DefinitionProblem checkIndexDefs(std::span<const TIndexDef> indexes) {
    for (const TIndexDef& index : indexes) {
        if (!isXmlName(index.Name)) {
            return {0, "the index name " + quoteForMessage(index.Name) +
                           " is not an XML name, so the file cannot list it"};
        }
    }
    return {};
}

}  // namespace table::packet_format
