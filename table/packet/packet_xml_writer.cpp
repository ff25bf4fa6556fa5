// Writing a packet: one pass over the rows in their order into a buffer of one piece, which
// is handed on whenever it is full, so that writing needs no memory in proportion to the table
// and no allocation per row or value. Each row reserves room for its longest possible form and
// is written with plain stores.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "packet/packet_xml.h"
#include "packet_format.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "store/kinds/bytes_kind.h"
#include "store/kinds/integer_kind.h"
#include "store/kinds/kind_table.h"
#include "xml_text.h"

namespace table {
namespace {

// The most bytes a number takes: 20 for a 64-bit integer, 24 for the shortest exact double.
constexpr std::size_t kMaxNumberBytes = 24;

class PieceWriter {
public:
    PieceWriter(std::size_t pieceBytes, const std::function<void(std::string&)>& sink)
        : pieceBytes_(std::max<std::size_t>(pieceBytes, 1)), sink_(sink) {
        buffer_.resize(pieceBytes_ + kSlack);
    }

    // Room for `bytes` more bytes; write them and hand the end to commit().
    char* reserve(std::size_t bytes) {
        if (used_ + bytes > buffer_.size()) {
            flush();
            if (bytes > buffer_.size())
                buffer_.resize(bytes);
        }
        return buffer_.data() + used_;
    }
    // Room for `bytes` more bytes after `end`, the end of what has been written so far.
    char* reserveAfter(char* end, std::size_t bytes) {
        if (end + bytes <= buffer_.data() + buffer_.size())
            return end;
        commit(end);
        return reserve(bytes);
    }
    void commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        if (used_ >= pieceBytes_)
            flush();
    }

    void append(std::string_view text) {
        char* out = reserve(text.size());
        commit(std::copy(text.begin(), text.end(), out));
    }
    void appendAttribute(std::string_view name, std::string_view value) {
        char* out = reserve(name.size() + 3);
        *out++ = ' ';
        out = std::copy(name.begin(), name.end(), out);
        *out++ = '=';
        *out++ = '"';
        commit(writeValue(value, out));
        commit(std::copy_n("\"", 1, reserve(1)));
    }

    // Writes `value` escaped after `end`, the end of what has been written so far, and
    // returns the end of what it wrote. A value longer than a piece is escaped a slice at a
    // time, cut between characters, so that the buffer never holds more than a piece and a
    // slice escaped, whatever the value.
    char* writeValue(std::string_view value, char* end) {
        if (value.size() <= kSliceBytes) {
            char* out = reserveAfter(end, value.size() * kMaxEscapedBytesPerByte);
            char* copied = copyPlainValue(value, out);
            return copied ? copied : writeAttributeValue(value, out);
        }
        while (value.size() > kSliceBytes) {
            std::size_t cut = kSliceBytes;
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
                --cut;  // not inside a UTF-8 sequence
            if (cut == 0)
                cut = kSliceBytes;  // not UTF-8 here anyway
            end = writeAttributeValue(value.substr(0, cut),
                                      reserveAfter(end, cut * kMaxEscapedBytesPerByte));
            value.remove_prefix(cut);
        }
        return writeAttributeValue(value,
                                   reserveAfter(end, value.size() * kMaxEscapedBytesPerByte));
    }

    void flush() {
        finish();
        buffer_.resize(pieceBytes_ + kSlack);
    }
    // Hands on what is left as the last piece, without making room for another.
    void finish() {
        if (used_ == 0)
            return;
        buffer_.resize(used_);
        sink_(buffer_);
        used_ = 0;
    }

private:
    // Room beyond a piece, so that most rows fit before the buffer is handed on.
    static constexpr std::size_t kSlack = 4096;
    // The most bytes of a value escaped in one step.
    static constexpr std::size_t kSliceBytes = std::size_t{16} << 10;

    std::size_t pieceBytes_;
    const std::function<void(std::string&)>& sink_;
    std::string buffer_;
    std::size_t used_ = 0;
};

namespace pf = packet_format;

// The start tag of an element: "<NAME".
void openTag(PieceWriter& out, const char* name) {
    out.append("<");
    out.append(name);
}

// The end tag of an element and its line break: "</NAME>\n".
void closeTag(PieceWriter& out, const char* name) {
    out.append("</");
    out.append(name);
    out.append(">\n");
}

// True when every value of the auto-increment field `field`, and the next one, fit the
// 32-bit type that readers of the common layout expect an ID to have.
bool idsFitInt32(const PacketRef& packet, std::size_t field) {
    auto fits = [](std::int64_t id) { return id >= INT32_MIN && id <= INT32_MAX; };
    if (packet.params.autoIncValue && !fits(*packet.params.autoIncValue))
        return false;
    bool all = true;
    packet.order.forEach([&](Slot slot) {
        if (packet.rows.kind(slot, field) == VarType::Integer)
            all = all && fits(packet.rows.integer(slot, field));
    });
    return all;
}

// The type code and SUBTYPE the common layout gives a field of the program's own making.
std::pair<const char*, const char*> typeCodeOf(const PacketRef& packet, std::size_t f) {
    const TFieldDef& field = packet.fields[f];
    const FieldKind& kind = fieldKind(field.DataType);
    // The narrower code while it holds every ID, as other programs expect of a small table.
    if (field.DataType == TFieldType::ftAutoInc && idsFitInt32(packet, f))
        return {integer_kind::kWrittenSmallAutoinc, kind.writtenSubtype};
    return {kind.writtenCode, kind.writtenSubtype};
}

// What WIDTH counts for a text field written with `code`: bytes of one or two per character.
int widthBytesPerCharacter(const char* code) {
    for (const FileCode& known : fileCodes()) {
        if (known.common && std::strcmp(known.code, code) == 0)
            return known.widthBytesPerCharacter;
    }
    return 1;
}

// A field of the program's own making, in the common layout.
void writeNewField(const PacketRef& packet, std::size_t f, PieceWriter& out) {
    const TFieldDef& field = packet.fields[f];
    const auto [code, subtype] = typeCodeOf(packet, f);
    if (!field.AttrName.empty())
        out.appendAttribute(pf::kFieldName, field.Name);
    out.appendAttribute(pf::kAttrName, field.attrName());
    out.appendAttribute(pf::kFieldType, code);
    if (field.readOnly())
        out.appendAttribute(pf::kReadOnlyField, pf::kTrue);
    if (field.Attributes & faRequired)
        out.appendAttribute(pf::kRequired, pf::kTrue);
    if (subtype)
        out.appendAttribute(pf::kSubtype, subtype);
    const Declares declares = fieldKind(field.DataType).declares;
    if (declares == Declares::characters) {
        out.appendAttribute(
            pf::kWidth, std::to_string(std::int64_t{field.Size} * widthBytesPerCharacter(code)));
    } else if (declares == Declares::digits) {
        out.appendAttribute(pf::kWidth, std::to_string(field.Size));
        out.appendAttribute(pf::kDecimals, std::to_string(field.Decimals));
    }
}

// A field as a file declared it, or as the program defines it when no file did.
void writeField(const PacketRef& packet, std::size_t f, PieceWriter& out) {
    const FieldDeclaration& declared = packet.fields[f].Declared;
    openTag(out, pf::kField);
    if (declared.empty()) {
        writeNewField(packet, f, out);
    } else {
        for (const auto& [name, value] : declared.attributes)
            out.appendAttribute(name, value);
    }
    if (declared.params.empty()) {
        out.append("/>\n");
        return;
    }
    out.append(">\n");
    for (const std::vector<NamedValue>& param : declared.params) {
        openTag(out, pf::kFieldParam);
        for (const auto& [name, value] : param)
            out.appendAttribute(name, value);
        out.append("/>\n");
    }
    closeTag(out, pf::kField);
}

// The index definitions as the parameter kIndexDefs holds them.
std::string indexList(const TIndexDefs& indexes) {
    std::string list;
    for (const TIndexDef& index : indexes) {
        if (!list.empty())
            list.append("; ");
        list.append(index.Name).append(" ").append(index.Fields);
        for (const auto& word : pf::kIndexOptionWords) {
            if (index.Options & word.option)
                list.append(" ").append(word.word);
        }
    }
    return list;
}

void writeMetadata(const PacketRef& packet, PieceWriter& out) {
    openTag(out, pf::kMetadata);
    out.append(">\n");
    openTag(out, pf::kFields);
    out.append(">\n");
    for (std::size_t f = 0; f < packet.fields.size(); ++f)
        writeField(packet, f, out);
    closeTag(out, pf::kFields);
    openTag(out, pf::kParams);
    const PacketParams& params = packet.params;
    if (params.autoIncValue)
        out.appendAttribute(pf::kAutoIncValue, std::to_string(*params.autoIncValue));
    if (params.disableInserts)
        out.appendAttribute(pf::kDisableInserts, pf::kTrue);
    if (params.disableEdits)
        out.appendAttribute(pf::kDisableEdits, pf::kTrue);
    if (params.disableDeletes)
        out.appendAttribute(pf::kDisableDeletes, pf::kTrue);
    if (params.readOnly)
        out.appendAttribute(pf::kReadOnlyTable, pf::kTrue);
    if (!params.indexDefs.empty())
        out.appendAttribute(pf::kIndexDefs, indexList(params.indexDefs));
    for (const auto& [name, value] : params.otherParams)
        out.appendAttribute(name, value);
    out.append("/>\n");
    closeTag(out, pf::kMetadata);
}

// ' Name="' of one field, padded so that it is copied with one fixed-size move.
struct AttributeStart {
    static constexpr std::size_t kPadded = 32;
    char bytes[kPadded];
    std::size_t size;
    std::string longForm;  // for a name too long for the padded form; else empty
};

// What the values of a field are, as their cells hold them.
// The cell forms are copied out of the kind, so that the loop over the cells reads them beside
// the rest of the column's type.
struct ColumnType {
    const ValueKind* kind;
    int scale;
    bool bytes;  // text cells hold bytes, written in base64
    bool word;   // whole-number cells hold a packed value
};

// Writes the value a cell's whole number `word` stands for in a column of `type`.
char* writeWord(std::int64_t word, const ColumnType& type, char* p) {
    if (type.word)
        return type.kind->writeWord(word, type.scale, p);
    return std::to_chars(p, p + kMaxNumberBytes, word).ptr;
}

void writeRows(const PacketRef& packet, PieceWriter& out) {
    std::vector<ColumnType> types;
    for (const TFieldDef& field : packet.fields) {
        const ValueKind* kind = fieldKind(field.DataType).kind;
        types.push_back(
            {kind, field.Decimals, kind->cell == CellForm::bytes, kind->cell == CellForm::word});
    }
    std::vector<AttributeStart> starts(packet.fields.size());
    for (std::size_t f = 0; f < starts.size(); ++f) {
        const std::string start = " " + packet.fields[f].attrName() + "=\"";
        starts[f].size = start.size();
        if (start.size() <= AttributeStart::kPadded)
            std::memcpy(starts[f].bytes, start.data(), start.size());
        else
            starts[f].longForm = start;
    }
    const RecordStore& rows = packet.rows;
    const std::string rowStart = std::string("<") + pf::kRow;
    openTag(out, pf::kRowData);
    out.append(">\n");
    // The most a row's markup and numbers take, its texts aside.
    std::size_t rowRoom = rowStart.size() + 3;
    for (std::size_t f = 0; f < starts.size(); ++f) {
        rowRoom += std::max(starts[f].size, AttributeStart::kPadded) +
                   std::max(kMaxNumberBytes, types[f].kind->mostChars) + 1;
    }
    const std::size_t fieldCount = starts.size();
    char* p = out.reserve(0);
    packet.order.forEach([&](Slot slot) {
        p = out.reserveAfter(p, rowRoom);
        p = std::copy(rowStart.begin(), rowStart.end(), p);
        for (std::size_t f = 0; f < fieldCount; ++f) {
            const VarType kind = rows.kind(slot, f);
            if (kind == VarType::Null)
                continue;
            const AttributeStart& start = starts[f];
            if (start.longForm.empty())
                std::memcpy(p, start.bytes, AttributeStart::kPadded);
            else
                std::copy(start.longForm.begin(), start.longForm.end(), p);
            p += start.size;
            if (kind == VarType::String) {
                const std::string_view text = rows.string(slot, f);
                if (types[f].bytes) {
                    p = out.reserveAfter(p, bytes_kind::writtenSize(text.size()) + rowRoom);
                    p = bytes_kind::write(text, p);
                } else {
                    p = out.reserveAfter(out.writeValue(text, p), rowRoom);
                }
            } else if (kind == VarType::Float) {
                // The shortest text that reads back as exactly the same double.
                p = std::to_chars(p, p + kMaxNumberBytes, rows.real(slot, f)).ptr;
            } else {
                p = writeWord(rows.integer(slot, f), types[f], p);
            }
            *p++ = '"';
        }
        p = std::copy_n("/>\n", 3, p);
    });
    out.commit(p);
    closeTag(out, pf::kRowData);
}

// About how many bytes the XML form takes, so that a string can be reserved for it at once.
std::size_t estimateBytes(const PacketRef& packet) {
    std::size_t perRow = 8;
    for (const TFieldDef& field : packet.fields)
        perRow += field.attrName().size() + 4 + 8;
    std::size_t text = 0;
    packet.order.forEach([&](Slot slot) {
        for (std::size_t f = 0; f < packet.fields.size(); ++f) {
            if (packet.rows.kind(slot, f) == VarType::String)
                text += packet.rows.textLength(slot, f);
        }
    });
    return 4096 + packet.fields.size() * 96 + perRow * packet.order.size() + text + text / 16;
}

}  // namespace

void writePacketXmlInPieces(const PacketRef& packet, std::size_t pieceBytes,
                            const std::function<void(std::string&)>& sink) {
    for (const pf::DefinitionProblem& problem :
         {pf::checkFieldList(packet.fields), pf::checkIndexDefs(packet.params.indexDefs)}) {
        if (!problem.what.empty())
            throw EPacketError("Cannot write the table as a table file: " + problem.what);
    }
    PieceWriter out(pieceBytes, sink);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    openTag(out, pf::kDataPacket);
    out.appendAttribute(pf::kVersionAttribute, pf::kVersion);
    out.append(">\n");
    writeMetadata(packet, out);
    writeRows(packet, out);
    closeTag(out, pf::kDataPacket);
    out.finish();
}

void writePacketXml(const PacketRef& packet, std::string& out) {
    out.reserve(out.size() + estimateBytes(packet));
    writePacketXmlInPieces(packet, std::size_t{64} << 10,
                           [&](std::string& piece) { out.append(piece); });
}

}  // namespace table
