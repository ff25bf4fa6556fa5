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

#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_SIMD)
#include <emmintrin.h>
#endif

#include "packet/packet_xml.h"
#include "packet_format.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "xml_text.h"

namespace table {
namespace {

// The most bytes a number takes: 20 for a 64-bit integer, 24 for the shortest exact double.
constexpr std::size_t kMaxNumberBytes = 24;

#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_SIMD)
// Bit i set for each byte i of the sixteen at `p` that is a lead byte of a two-byte UTF-8
// sequence (0xC2 to 0xDF) in `leads`, a continuation byte in `continuations`, and any other
// byte that cannot be copied as it is (a control character, & < > " ', a byte of a longer
// sequence or an overlong lead) in `others`.
void classifySixteen(const char* p, unsigned& leads, unsigned& continuations, unsigned& others) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Signed: ASCII is 0 to 127, a continuation byte -128 to -65, a lead 0xC2 to 0xDF -62 to -33.
    const __m128i ascii = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1));
    const __m128i control = _mm_and_si128(ascii, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(equal('&'), equal('<')), equal('>')),
                     _mm_or_si128(equal('"'), equal('\'')));
    const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const __m128i copied = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(control, special), ascii),
                                        _mm_or_si128(continuation, lead));
    leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
    continuations = static_cast<unsigned>(_mm_movemask_epi8(continuation));
    others = ~static_cast<unsigned>(_mm_movemask_epi8(copied)) & 0xFFFF;
}
#endif

// Copies `value` to `out` and returns the end of the copy when it needs no escaping: ASCII
// text without markup characters and two-byte UTF-8 sequences (Latin and Cyrillic letters, all
// of which XML allows), the common case of a contact. Returns nullptr, having written nothing,
// for anything else and for values longer than 64 bytes. REQUIRES: room for the value at `out`.
char* copyPlainValue(std::string_view value, char* out) {
#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_SIMD)
    const std::size_t size = value.size();
    if (size == 0 || size > 64)
        return nullptr;
    char padded[16];
    const char* text = value.data();
    if (size < 16) {  // read no further than the value: spaces after it pass the checks
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, text, size);
        text = padded;
    }
    std::uint64_t leads = 0, continuations = 0, others = 0;
    // Sixteen bytes at a time, the last sixteen overlapping those before.
    for (std::size_t at = 0;; at += 16) {
        at = std::min(at, std::max<std::size_t>(size, 16) - 16);
        unsigned l, c, o;
        classifySixteen(text + at, l, c, o);
        leads |= std::uint64_t{l} << at;
        continuations |= std::uint64_t{c} << at;
        others |= std::uint64_t{o} << at;
        if (at + 16 >= size)
            break;
    }
    // Every lead followed by one continuation, and every continuation led.
    if (others != 0 || continuations != leads << 1)
        return nullptr;
    std::memcpy(out, value.data(), size);
    return out + size;
#else
    (void)value;
    (void)out;
    return nullptr;
#endif
}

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

void writeField(const PacketRef& packet, std::size_t f, PieceWriter& out) {
    const TFieldDef& field = packet.fields[f];
    openTag(out, pf::kField);
    out.appendAttribute(pf::kAttrName, field.Name);
    switch (field.DataType) {
        case TFieldType::ftString:
            out.appendAttribute(pf::kFieldType, pf::kWrittenString);
            break;
        case TFieldType::ftInteger:
            out.appendAttribute(pf::kFieldType, pf::kWrittenInteger);
            break;
        case TFieldType::ftAutoInc:
            out.appendAttribute(pf::kFieldType, idsFitInt32(packet, f) ? pf::kWrittenSmallAutoinc
                                                                       : pf::kWrittenLargeAutoinc);
            break;
        case TFieldType::ftFloat:
            out.appendAttribute(pf::kFieldType, pf::kWrittenFloat);
            break;
    }
    if (field.readOnly())
        out.appendAttribute(pf::kReadOnlyField, pf::kTrue);
    if (field.Attributes & faRequired)
        out.appendAttribute(pf::kRequired, pf::kTrue);
    if (field.DataType == TFieldType::ftAutoInc)
        out.appendAttribute(pf::kSubtype, pf::kAutoincSubtype);
    if (field.DataType == TFieldType::ftString)
        out.appendAttribute(pf::kWidth, std::to_string(field.Size));
    out.append("/>\n");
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

void writeRows(const PacketRef& packet, PieceWriter& out) {
    // ' Name="' for each field.
    std::vector<std::string> starts;
    for (const TFieldDef& field : packet.fields)
        starts.push_back(" " + field.Name + "=\"");
    const RecordStore& rows = packet.rows;
    const std::string rowStart = std::string("<") + pf::kRow;
    openTag(out, pf::kRowData);
    out.append(">\n");
    char* p = out.reserve(0);
    packet.order.forEach([&](Slot slot) {
        p = out.reserveAfter(p, rowStart.size());
        p = std::copy(rowStart.begin(), rowStart.end(), p);
        for (std::size_t f = 0; f < starts.size(); ++f) {
            VarType kind = rows.kind(slot, f);
            if (kind == VarType::Null)
                continue;
            std::size_t longest = kind == VarType::String ? 0 : kMaxNumberBytes;
            const std::string& start = starts[f];
            p = out.reserveAfter(p, start.size() + longest + 1);
            p = std::copy(start.begin(), start.end(), p);
            switch (kind) {
                case VarType::Integer:
                    p = std::to_chars(p, p + kMaxNumberBytes, rows.integer(slot, f)).ptr;
                    break;
                case VarType::Float:
                    // The shortest text that reads back as exactly the same double.
                    p = std::to_chars(p, p + kMaxNumberBytes, rows.real(slot, f)).ptr;
                    break;
                case VarType::String:
                    p = out.writeValue(rows.string(slot, f), p);
                    p = out.reserveAfter(p, 1);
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
    closeTag(out, pf::kRowData);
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
    out.flush();
}

void writePacketXml(const PacketRef& packet, std::string& out) {
    out.reserve(out.size() + estimateBytes(packet));
    writePacketXmlInPieces(packet, std::size_t{64} << 10,
                           [&](std::string& piece) { out.append(piece); });
}

}  // namespace table
