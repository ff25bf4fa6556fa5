// Writing a packet: one pass over the rows in their order, appending to one string reserved
// ahead, with no allocation of its own per row or value.

#include <charconv>
#include <string>
#include <vector>

#include "errors.h"
#include "packet_format.h"
#include "packet_xml.h"
#include "xml_text.h"

namespace table {
namespace {

// The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
// room.
void appendInteger(std::int64_t value, std::string& out) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The shortest text that reads back as exactly `value`.
void appendFloat(double value, std::string& out) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The name goes out as it is, so it must already be a valid attribute name; only the value passes
// through appendAttributeValue.
void appendAttribute(std::string_view name, std::string_view value, std::string& out) {
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    appendAttributeValue(value, out);
    out.push_back('"');
}

void writeMetadata(const PacketRef& packet, std::string& out) {
    out.append("<METADATA>\n<FIELDS>\n");
    for (const TFieldDef& field : packet.fields) {
        out.append("<FIELD");
        appendAttribute("attrname", field.Name, out);
        appendAttribute("fieldtype", fieldTypeName(field.DataType), out);
        // Only string fields carry a width; for other types Size is not written.
        if (field.DataType == TFieldType::ftString) {
            appendAttribute("width", std::to_string(field.Size), out);
        }
        if (field.readOnly())
            appendAttribute("readonly", "true", out);
        out.append("/>\n");
    }
    out.append("</FIELDS>\n<PARAMS");
    const PacketParams& params = packet.params;
    // Tests whether a value is present, not whether it is nonzero, so a counter of 0 is still
    // written. The flags below are written only when true.
    if (params.autoIncValue) {
        appendAttribute("AUTOINCVALUE", std::to_string(*params.autoIncValue), out);
    }
    if (params.disableInserts)
        appendAttribute("DISABLE_INSERTS", "true", out);
    if (params.disableEdits)
        appendAttribute("DISABLE_EDITS", "true", out);
    if (params.disableDeletes)
        appendAttribute("DISABLE_DELETES", "true", out);
    if (params.readOnly)
        appendAttribute("READONLY", "true", out);
    if (params.indexDefs.empty()) {
        out.append("/>\n");
    } else {
        out.append(">\n");
        for (const TIndexDef& index : params.indexDefs) {
            out.append("<INDEX");
            appendAttribute("name", index.Name, out);
            appendAttribute("fields", index.Fields, out);
            std::string words;
            // Turns the option bits into words separated by single blanks, in the order of the
            // table. Bits without a word there are not written, and with no words at all the
            // attribute is left out.
            for (const auto& word : packet_format::kIndexOptionWords) {
                if (index.Options & word.option) {
                    if (!words.empty())
                        words.push_back(' ');
                    words.append(word.word);
                }
            }
            if (!words.empty())
                appendAttribute("options", words, out);
            out.append("/>\n");
        }
        out.append("</PARAMS>\n");
    }
    out.append("</METADATA>\n");
}

// About how many bytes the rows take, so that the output grows at most once or twice.
std::size_t estimateRowBytes(const PacketRef& packet, const std::vector<std::string>& starts) {
    // Each field counts its start, a closing quote and 8 bytes of value, null or not; string bytes
    // are added on top, with a sixteenth more for escapes. Fields ID and Name have starts of 5 and
    // 7 bytes, so a row takes 8 + 14 + 16 = 38; 100 rows with 1600 bytes of strings give 3800 +
    // 1600 + 100 = 5500. A low estimate costs only a reallocation.
    std::size_t perRow = 8;  // "<ROW" "/>\n"
    for (const std::string& start : starts)
        perRow += start.size() + 1 + 8;
    std::size_t text = 0;
    packet.order.forEach([&](Slot slot) {
        for (std::size_t f = 0; f < starts.size(); ++f) {
            if (packet.rows.kind(slot, f) == VarType::String) {
                text += packet.rows.string(slot, f).size();
            }
        }
    });
    return perRow * packet.order.size() + text + text / 16;
}

void writeRows(const PacketRef& packet, std::string& out) {
    // ' Name="' for each field.
    std::vector<std::string> starts;
    // Built once, so that a row only copies them. The index in starts is also the field's index in
    // the record store, so no field may be skipped here. RowScanner compares the text of a file
    // with starts of this same form, so the blank, "=" and quote must stay as they are.
    for (const TFieldDef& field : packet.fields)
        starts.push_back(" " + field.Name + "=\"");
    // The 64 spare bytes cover the ROWDATA tags and the closing DATAPACKET tag, 35 bytes together.
    out.reserve(out.size() + estimateRowBytes(packet, starts) + 64);
    out.append("<ROWDATA>\n");
    const RecordStore& rows = packet.rows;
    packet.order.forEach([&](Slot slot) {
        out.append("<ROW");
        for (std::size_t f = 0; f < starts.size(); ++f) {
            VarType kind = rows.kind(slot, f);
            // A null is stored by leaving its attribute out, which keeps it apart from an empty
            // string, written as Name="". A row of nulls only becomes <ROW/>.
            if (kind == VarType::Null)
                continue;
            out.append(starts[f]);
            switch (kind) {
                case VarType::Integer:
                    appendInteger(rows.integer(slot, f), out);
                    break;
                case VarType::Float:
                    appendFloat(rows.real(slot, f), out);
                    break;
                case VarType::String:
                    appendAttributeValue(rows.string(slot, f), out);
                    break;
                // Not reached, as nulls are skipped above; it keeps the switch complete over the
                // kinds.
                case VarType::Null:
                    break;
            }
            out.push_back('"');
        }
        out.append("/>\n");
    });
    out.append("</ROWDATA>\n");
}

}  // namespace

void writePacketXml(const PacketRef& packet, std::string& out) {
    // This has to come before the first append: `out` belongs to the caller and would otherwise be
    // left with half a document. It also comes before writeRows, which puts field names into the
    // markup unescaped.
    packet_format::FieldListProblem problem = packet_format::checkFieldList(packet.fields);
    if (!problem.what.empty()) {
        throw EPacketError("Cannot write the table as a table file: " + problem.what);
    }
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out.append("<DATAPACKET Version=\"").append(packet_format::kVersion).append("\">\n");
    // The fields go before the rows because the reader's row scanner needs the metadata read
    // first.
    writeMetadata(packet, out);
    writeRows(packet, out);
    out.append("</DATAPACKET>\n");
}

}  // namespace table
