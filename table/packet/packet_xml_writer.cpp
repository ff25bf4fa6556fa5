// Writing a packet: one pass over the rows in their order into a buffer of one piece, which
// is handed on whenever it is full, so that writing needs no memory in proportion to the table
// and no allocation per row or value. Each row reserves room for its longest possible form and
// is written with plain stores.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "packet/packet_xml.h"
#include "packet_format.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "xml_text.h"

namespace table {
namespace {

// The most bytes a number takes: 20 for a 64-bit integer, 24 for the shortest exact double.
constexpr std::size_t kMaxNumberBytes = 24;
// Field names up to 13 characters make an attribute start of 16 bytes, moved in one copy.
constexpr std::size_t kPaddedStart = 16;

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
        char* out = reserve(name.size() + 4 + value.size() * kMaxEscapedBytesPerByte);
        *out++ = ' ';
        out = std::copy(name.begin(), name.end(), out);
        *out++ = '=';
        *out++ = '"';
        out = writeAttributeValue(value, out);
        *out++ = '"';
        commit(out);
    }

    void flush() {
        if (used_ == 0)
            return;
        buffer_.resize(used_);
        sink_(buffer_);
        buffer_.resize(pieceBytes_ + kSlack);
        used_ = 0;
    }

private:
    // Room beyond a piece, so that most rows fit before the buffer is handed on.
    static constexpr std::size_t kSlack = 4096;

    std::size_t pieceBytes_;
    const std::function<void(std::string&)>& sink_;
    std::string buffer_;
    std::size_t used_ = 0;
};

void writeMetadata(const PacketRef& packet, PieceWriter& out) {
    out.append("<METADATA>\n<FIELDS>\n");
    for (const TFieldDef& field : packet.fields) {
        out.append("<FIELD");
        out.appendAttribute("attrname", field.Name);
        out.appendAttribute("fieldtype", fieldTypeName(field.DataType));
        if (field.DataType == TFieldType::ftString) {
            out.appendAttribute("width", std::to_string(field.Size));
        }
        if (field.readOnly())
            out.appendAttribute("readonly", "true");
        out.append("/>\n");
    }
    out.append("</FIELDS>\n<PARAMS");
    const PacketParams& params = packet.params;
    if (params.autoIncValue) {
        out.appendAttribute("AUTOINCVALUE", std::to_string(*params.autoIncValue));
    }
    if (params.disableInserts)
        out.appendAttribute("DISABLE_INSERTS", "true");
    if (params.disableEdits)
        out.appendAttribute("DISABLE_EDITS", "true");
    if (params.disableDeletes)
        out.appendAttribute("DISABLE_DELETES", "true");
    if (params.readOnly)
        out.appendAttribute("READONLY", "true");
    if (params.indexDefs.empty()) {
        out.append("/>\n");
    } else {
        out.append(">\n");
        for (const TIndexDef& index : params.indexDefs) {
            out.append("<INDEX");
            out.appendAttribute("name", index.Name);
            out.appendAttribute("fields", index.Fields);
            std::string words;
            for (const auto& word : packet_format::kIndexOptionWords) {
                if (index.Options & word.option) {
                    if (!words.empty())
                        words.push_back(' ');
                    words.append(word.word);
                }
            }
            if (!words.empty())
                out.appendAttribute("options", words);
            out.append("/>\n");
        }
        out.append("</PARAMS>\n");
    }
    out.append("</METADATA>\n");
}

void writeRows(const PacketRef& packet, PieceWriter& out) {
    // ' Name="' for each field, padded so that it can be copied in one fixed-size move.
    struct Start {
        char text[kPaddedStart] = {};
        std::size_t size;
        std::string whole;
    };
    std::vector<Start> starts;
    for (const TFieldDef& field : packet.fields) {
        Start start{{}, field.Name.size() + 3, " " + field.Name + "=\""};
        std::copy_n(start.whole.begin(), std::min(start.size, kPaddedStart), start.text);
        starts.push_back(std::move(start));
    }
    const RecordStore& rows = packet.rows;
    out.append("<ROWDATA>\n");
    char* p = out.reserve(0);
    packet.order.forEach([&](Slot slot) {
        p = out.reserveAfter(p, 4);
        p = std::copy_n("<ROW", 4, p);
        for (std::size_t f = 0; f < starts.size(); ++f) {
            VarType kind = rows.kind(slot, f);
            if (kind == VarType::Null)
                continue;
            std::size_t longest = kind == VarType::String
                                      ? rows.textLength(slot, f) * kMaxEscapedBytesPerByte
                                      : kMaxNumberBytes;
            const Start& start = starts[f];
            p = out.reserveAfter(p, std::max(start.size, kPaddedStart) + longest + 1);
            if (start.size <= kPaddedStart) {
                std::memcpy(p, start.text, kPaddedStart);
                p += start.size;
            } else {
                p = std::copy(start.whole.begin(), start.whole.end(), p);
            }
            switch (kind) {
                case VarType::Integer:
                    p = std::to_chars(p, p + kMaxNumberBytes, rows.integer(slot, f)).ptr;
                    break;
                case VarType::Float:
                    // The shortest text that reads back as exactly the same double.
                    p = std::to_chars(p, p + kMaxNumberBytes, rows.real(slot, f)).ptr;
                    break;
                case VarType::String:
                    p = writeAttributeValue(rows.string(slot, f), p);
                    break;
                case VarType::Null:
                    break;
            }
            *p++ = '"';
        }
        p = out.reserveAfter(p, 3);
        p = std::copy_n("/>\n", 3, p);
    });
    out.commit(p);
    out.append("</ROWDATA>\n");
}

// About how many bytes the XML form takes, so that a string can be reserved for it at once.
std::size_t estimateBytes(const PacketRef& packet) {
    std::size_t perRow = 8;
    for (const TFieldDef& field : packet.fields)
        perRow += field.Name.size() + 4 + 8;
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
    packet_format::FieldListProblem problem = packet_format::checkFieldList(packet.fields);
    if (!problem.what.empty()) {
        throw EPacketError("Cannot write the table as a table file: " + problem.what);
    }
    PieceWriter out(pieceBytes, sink);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out.append("<DATAPACKET Version=\"");
    out.append(packet_format::kVersion);
    out.append("\">\n");
    writeMetadata(packet, out);
    writeRows(packet, out);
    out.append("</DATAPACKET>\n");
    out.flush();
}

void writePacketXml(const PacketRef& packet, std::string& out) {
    out.reserve(out.size() + estimateBytes(packet));
    writePacketXmlInPieces(packet, std::size_t{64} << 10,
                           [&](std::string& piece) { out.append(piece); });
}

}  // namespace table
