// Reading a packet. A file's row data is parsed in pieces of a few kilobytes, each into the
// same small document tree, so that opening needs little more memory than the file and the
// records, and the tree stays in the processor's cache; the metadata is parsed from the file
// with its row data cut out. The cuts are made just before a "<ROW", which is safe because
// "<" only ever starts markup: a cut inside a comment, a CDATA section or a processing
// instruction (the only places where "<ROW" can stand as data) leaves a piece that fails to
// parse. Any such failure, and anything else unusual, sends the reader back to parse the
// whole document as one tree, which gives the exact error or reads the odd but valid file.

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include <pugixml.hpp>

#include "packet/packet_xml.h"
#include "packet_builder.h"
#include "packet_source.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "text/ascii.h"

namespace table {
namespace {

// Character references are resolved by the builder, which rejects undefined entities;
// fragment mode keeps text outside the root element, so that it can be rejected.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_doctype |
                                   pugi::parse_fragment;

std::string lowerFirst(std::string text) {
    if (!text.empty())
        text[0] = toLowerAscii(text[0]);
    return text;
}

pugi::xml_parse_result parse(pugi::xml_document& document, std::string_view text) {
    pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    return result;
}

DataPacket readWholeDocument(const PacketSource& source) {
    pugi::xml_document document;
    pugi::xml_parse_result result = parse(document, source.text());
    if (!result) {
        source.fail(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
                    "the XML is malformed: " + lowerFirst(result.description()));
    }
    PacketBuilder builder(source);
    NodeOffsets offsets;
    pugi::xml_node rowData = builder.readMetadata(document, offsets);
    std::size_t rows = 0, textBytes = 0;
    for (pugi::xml_node row = rowData.first_child(); row; row = row.next_sibling()) {
        ++rows;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            textBytes += std::strlen(a.value());
        }
    }
    builder.reserve(rows, textBytes);
    for (pugi::xml_node row = rowData.first_child(); row; row = row.next_sibling()) {
        builder.addRow(row, offsets);
    }
    return builder.finish();
}

bool holdsMarkupDeclarations(std::string_view text) {
    return text.find("<!") != std::string_view::npos || text.find("<?") != std::string_view::npos;
}

// The file cut around its row data: text() is head + rows + tail.
struct RowRegion {
    std::size_t rowDataStart;  // the "<" of "<ROWDATA>"
    std::size_t rowsBegin;     // just after "<ROWDATA>"
    std::size_t rowsEnd;       // the "<" of "</ROWDATA"
};

// The region, when the file is laid out as the writer lays it out: one "<ROWDATA>" start tag
// without attributes, and no comment, CDATA section, processing instruction or document type
// declaration outside the row data but the XML declaration.
std::optional<RowRegion> findRowRegion(std::string_view text) {
    std::size_t start = text.find("<ROWDATA");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::size_t close = start + 8;
    while (close < text.size() && (text[close] == ' ' || text[close] == '\t' ||
                                   text[close] == '\n' || text[close] == '\r')) {
        ++close;
    }
    if (close >= text.size() || text[close] != '>')
        return std::nullopt;
    std::size_t end = text.rfind("</ROWDATA");
    if (end == std::string_view::npos || end <= close)
        return std::nullopt;
    std::string_view head = text.substr(0, start);
    if (head.substr(0, 5) == "<?xml")
        head.remove_prefix(std::min(head.size(), head.find("?>")));
    if (holdsMarkupDeclarations(head) || holdsMarkupDeclarations(text.substr(end))) {
        return std::nullopt;
    }
    return RowRegion{start, close + 1, end};
}

// Reads the rows of `region` piece by piece. Returns nullopt when the whole document has to
// be parsed instead; a problem it throws is one the file really has.
std::optional<DataPacket> readInPieces(const PacketSource& source, std::size_t chunkBytes) {
    std::string_view text = source.text();
    std::optional<RowRegion> region = findRowRegion(text);
    if (!region)
        return std::nullopt;

    std::string outline;
    outline.reserve(region->rowsBegin + (text.size() - region->rowsEnd));
    outline.append(text.substr(0, region->rowsBegin)).append(text.substr(region->rowsEnd));
    pugi::xml_document document;
    if (!parse(document, outline))
        return std::nullopt;
    PacketBuilder builder(source);
    NodeOffsets outlineOffsets{0, region->rowsBegin, region->rowsEnd - region->rowsBegin};
    pugi::xml_node rowData = builder.readMetadata(document, outlineOffsets);
    if (outlineOffsets(rowData) != region->rowDataStart)
        return std::nullopt;

    const std::size_t rowsBytes = region->rowsEnd - region->rowsBegin;
    for (std::size_t begin = region->rowsBegin; begin < region->rowsEnd;) {
        std::size_t end = region->rowsEnd;
        if (end - begin > chunkBytes) {
            std::size_t cut = text.substr(0, end).find("<ROW", begin + chunkBytes);
            if (cut != std::string_view::npos)
                end = cut;
        }
        if (!parse(document, text.substr(begin, end - begin)))
            return std::nullopt;
        NodeOffsets offsets{begin};
        for (pugi::xml_node row = document.first_child(); row; row = row.next_sibling()) {
            if (!PacketBuilder::isRow(row))
                return std::nullopt;
            builder.addRow(row, offsets);
        }
        if (begin == region->rowsBegin && end < region->rowsEnd) {
            // The first piece tells how many rows and how much text the rest will bring.
            double scale = 1.01 * static_cast<double>(rowsBytes) / static_cast<double>(end - begin);
            builder.reserve(static_cast<std::size_t>(scale * double(builder.rowCount())) + 16,
                            static_cast<std::size_t>(scale * double(builder.textBytes())) + 64);
        }
        begin = end;
    }
    return builder.finish();
}

std::string problemText(const std::string& fileName, const PacketProblem& problem) {
    std::string text = "Cannot read table file \"" + fileName + "\"";
    if (problem.where) {
        text += " at line " + std::to_string(problem.where->line) + ", column " +
                std::to_string(problem.where->column);
    }
    return text + ": " + problem.what;
}

}  // namespace

namespace internal {

DataPacket readPacketXml(std::string_view bytes, const std::string& fileName,
                         const PacketReadOptions& options) {
    try {
        PacketSource source(bytes);
        if (!options.wholeDocument) {
            if (std::optional<DataPacket> packet = readInPieces(source, options.chunkBytes)) {
                return std::move(*packet);
            }
        }
        return readWholeDocument(source);
    } catch (const PacketProblem& problem) {
        throw EPacketError(problemText(fileName, problem));
    } catch (const std::bad_alloc&) {
        throw EPacketError(
            problemText(fileName, {"there is not enough memory to open it", std::nullopt}));
    } catch (const std::length_error&) {
        throw EPacketError(
            problemText(fileName, {"it holds more than this program can hold", std::nullopt}));
    }
}

}  // namespace internal

DataPacket readPacketXml(std::string_view bytes, const std::string& fileName) {
    return internal::readPacketXml(bytes, fileName, {});
}

}  // namespace table
