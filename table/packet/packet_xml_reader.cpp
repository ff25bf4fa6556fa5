// Reading a packet. The metadata is parsed by the XML parser from the file with its row data
// cut out; the rows are read by a RowScanner straight from the text into the records. What the
// scanner does not take, and the rows after it, go to the parser in pieces of a few kilobytes,
// each into the same small tree, and the scanner takes over again after each piece. A piece
// that does not parse means malformed XML in it, or a cut that fell inside markup: the parser
// then reads the document from that row on, all before it having been found well-formed, and
// so stops at the error it would have found in the whole file, at the same place. Memory thus
// stays near the file's size plus its records whatever the file holds; only a file whose row
// data cannot be told by its tags is parsed as one tree.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include <pugixml.hpp>

#include "byte_scan.h"
#include "packet/packet_xml.h"
#include "packet_builder.h"
#include "packet_format.h"
#include "packet_source.h"
#include "packet_xml_internal.h"
#include "row_scanner.h"
#include "store/errors.h"
#include "text/ascii.h"
#include "xml_text.h"

namespace table {
namespace pf = packet_format;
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

// The most elements a table's metadata may hold (docs/file-format.md, "Limits"), counted in
// its text before it is parsed: the parser takes some sixty bytes for an element of a few,
// and the builder's own limits come only once the whole metadata is parsed.
constexpr std::size_t kMostMetadataElements = 1'000'000;

constexpr std::size_t npos = std::string_view::npos;

// Counts the elements of a table's metadata in its text, and refuses it when they are more
// than kMostMetadataElements. Elements after the root's end count too, for the parser would
// build their nodes as well, but the refusal then names the first of them: such a file has a
// second root element, whatever its count. Comments, CDATA sections, processing instructions
// and declarations are passed over whole, and a tag to its end past its quoted values, so that
// a "<" in them opens nothing and a "</" in them ends no element.
class MetadataCount {
public:
    explicit MetadataCount(const PacketSource& source) : source_(source) {}

    // Counts what `text`, which starts at `offset` in the file, holds, after what came before.
    // REQUIRES: no tag, comment or such runs on past the end of `text`.
    void scan(std::string_view text, std::size_t offset) {
        for (std::size_t at = text.find('<'); at != npos; at = text.find('<', at)) {
            const std::string_view here = text.substr(at);
            if (std::size_t past = passedOver(here); past != 0) {
                at = past == npos ? npos : at + past;
                continue;
            }
            const std::size_t end = tagEnd(here);
            if (here.size() > 1 && here[1] == '/') {
                if (depth_ > 0 && --depth_ == 0)
                    rootEnded_ = true;
            } else {
                opened(here, offset + at);
                if (end == npos || here[end - 1] != '/')
                    ++depth_;
            }
            if (end == npos)
                return;
            at += end + 1;
        }
    }

private:
    void opened(std::string_view tag, std::size_t offset) {
        if (rootEnded_ && secondRoot_.empty()) {
            const std::size_t nameEnd = tag.find_first_of(" \t\r\n/>", 1);
            const std::string name = quoteForMessage(tag.substr(1, nameEnd - 1));
            secondRoot_ = "<" + name.substr(1, name.size() - 2) + ">";
            secondRootOffset_ = offset;
        }
        if (++elements_ <= kMostMetadataElements)
            return;
        if (!secondRoot_.empty()) {
            source_.fail(secondRootOffset_, "the file has a second root element, " + secondRoot_ +
                                                "; a table file has one");
        }
        source_.fail(offset, "the table's metadata has more than " +
                                 std::to_string(kMostMetadataElements) +
                                 " elements, more than this program opens");
    }

    // Past how many characters of `text`, which starts with "<", its comment, CDATA section,
    // processing instruction or declaration ends; npos when it does not end, 0 when it is none
    // of these.
    static std::size_t passedOver(std::string_view text) {
        auto past = [&](std::size_t from, std::string_view end) {
            const std::size_t at = text.find(end, from);
            return at == npos ? npos : at + end.size();
        };
        if (text.starts_with("<!--"))
            return past(4, "-->");
        if (text.starts_with("<![CDATA["))
            return past(9, "]]>");
        if (text.starts_with("<?"))
            return past(2, "?>");
        if (text.starts_with("<!"))
            return past(2, ">");
        return 0;
    }

    // Where the tag that `text` starts with ends: its ">", outside quoted values; npos when
    // it does not end.
    static std::size_t tagEnd(std::string_view text) {
        for (std::size_t at = 1; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '>')
                return at;
            if (c == '"' || c == '\'') {
                at = text.find(c, at + 1);
                if (at == npos)
                    return npos;
            }
        }
        return npos;
    }

    const PacketSource& source_;
    std::size_t elements_ = 0;
    std::size_t depth_ = 0;
    bool rootEnded_ = false;
    std::string secondRoot_;  // the name of the first element after the root, as messages give it
    std::size_t secondRootOffset_ = 0;
};

// What the message of malformed XML adds when the file is cut short, its text not ending
// with the end of its root: after which row it ends. Rows are counted by their tags, which is
// exact for every file this program writes and near enough for others.
std::string cutShortNote(std::string_view text, std::size_t offset) {
    std::size_t last = text.size();
    while (last > 0 && isXmlSpace(text[last - 1]))
        --last;
    if (text.substr(0, last).ends_with("</DATAPACKET>"))
        return {};
    std::size_t rowData = text.find("<ROWDATA");
    if (rowData == std::string_view::npos || rowData >= offset)
        return "; the file ends before its rows, so it is cut short";
    std::size_t rows = 0;
    for (std::size_t at = text.find("<ROW", rowData + 8); at < last;
         at = text.find("<ROW", at + 4)) {
        const char next = at + 4 < last ? text[at + 4] : '\0';
        if (!isXmlSpace(next) && next != '/' && next != '>')
            continue;
        // A row whose tag is not closed before the end is the one the cut fell in.
        const std::size_t close = text.find('>', at);
        if (close != std::string_view::npos && close < last)
            ++rows;
    }
    return rows == 0 ? "; the file ends before its first row, so it is cut short"
                     : "; the file ends after row " + std::to_string(rows) + ", so it is cut short";
}

DataPacket readWholeDocument(const PacketSource& source, const OpenBudget& budget) {
    const std::string_view text = source.text();
    MetadataCount(source).scan(text.substr(0, text.find("<ROWDATA")), 0);
    pugi::xml_document document;
    pugi::xml_parse_result result = parse(document, source.text());
    if (!result) {
        const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
        source.fail(offset, "the XML is malformed: " + lowerFirst(result.description()) +
                                cutShortNote(source.text(), offset));
    }
    PacketBuilder builder(source, budget.largestRecords());
    NodeOffsets offsets;
    pugi::xml_node rowData = builder.readMetadata(document, offsets);
    std::size_t rows = 0, textBytes = 0;
    for (pugi::xml_node row = rowData.first_child(); row; row = row.next_sibling()) {
        ++rows;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            textBytes += std::strlen(a.value());
        }
    }
    builder.reserve(rows, textBytes, rowData.first_child() ? offsets(rowData.first_child()) : 0);
    for (pugi::xml_node row = rowData.first_child(); row; row = row.next_sibling()) {
        builder.addRow(row, offsets);
    }
    return builder.finish();
}

// The file cut around its row data: head (up to rowsBegin) + rows + tail (from rowsEnd).
struct RowRegion {
    std::size_t rowDataStart;  // the "<" of "<ROWDATA>"
    std::size_t rowsBegin;     // just after "<ROWDATA>"
    std::size_t rowsEnd;       // the "<" of the last "</ROWDATA", npos when there is none
};

// The offset of the end of `close` from `from` on, npos when it never comes.
std::size_t endOf(std::string_view text, std::size_t from, std::string_view close) {
    std::size_t found = text.find(close, from);
    return found == npos ? npos : found + close.size();
}

// The "<" of the first <ROWDATA start tag, npos when there is none: walks the markup from the
// start, stepping over comments, processing instructions, CDATA sections and quoted attribute
// values, so that none of them passes for the tag.
std::size_t findRowDataTag(std::string_view text) {
    for (std::size_t i = text.find('<'); i != npos; i = text.find('<', i)) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = endOf(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = endOf(text, i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = endOf(text, i + 2, "?>");
        } else if (rest.starts_with("<!")) {
            return npos;
        } else if (rest.starts_with("<ROWDATA") &&
                   (rest.size() == 8 || isXmlSpace(rest[8]) || rest[8] == '>' || rest[8] == '/')) {
            return i;
        } else {
            for (++i; i < text.size() && text[i] != '>'; ++i) {
                if (text[i] == '"' || text[i] == '\'') {
                    i = text.find(text[i], i + 1);
                    if (i == npos)
                        return npos;
                }
            }
        }
        if (i == npos)
            return npos;
    }
    return npos;
}

// The region, when the file has a <ROWDATA> start tag without attributes.
std::optional<RowRegion> findRowRegion(std::string_view text) {
    std::size_t start = findRowDataTag(text);
    if (start == npos)
        return std::nullopt;
    std::size_t close = start + 8;
    while (close < text.size() && isXmlSpace(text[close]))
        ++close;
    if (close >= text.size() || text[close] != '>')
        return std::nullopt;
    std::size_t end = text.rfind("</ROWDATA");
    return RowRegion{start, close + 1, end == npos || end <= close ? npos : end};
}

// Parses the file without its rows and reads the metadata into `builder`. False when it does
// not parse, or the <ROWDATA> it finds is not the region's.
bool readOutline(const PacketSource& source, const RowRegion& region, PacketBuilder& builder) {
    std::string_view text = source.text();
    MetadataCount metadata(source);
    metadata.scan(text.substr(0, region.rowsBegin), 0);
    metadata.scan(text.substr(region.rowsEnd), region.rowsEnd);
    std::string outline;
    outline.reserve(region.rowsBegin + (text.size() - region.rowsEnd));
    outline.append(text.substr(0, region.rowsBegin)).append(text.substr(region.rowsEnd));
    pugi::xml_document document;
    if (!parse(document, outline))
        return false;
    NodeOffsets offsets{0, region.rowsBegin, region.rowsEnd - region.rowsBegin};
    pugi::xml_node rowData = builder.readMetadata(document, offsets);
    return offsets(rowData) == region.rowDataStart;
}

// Reads the rows from `from` on as the parser sees the document's head and the text from
// there on, in one tree: the parser's error when the XML is malformed, else the packet with
// those rows added to `builder` (or nullopt when there is none, because it has not read the
// metadata). REQUIRES: everything between the region's start and `from` is well-formed rows.
std::optional<DataPacket> readFromRow(const PacketSource& source, const RowRegion& region,
                                      std::size_t from, PacketBuilder* builder) {
    std::string_view text = source.text();
    std::string joined;
    joined.reserve(region.rowsBegin + (text.size() - from));
    joined.append(text.substr(0, region.rowsBegin)).append(text.substr(from));
    pugi::xml_document document;
    pugi::xml_parse_result result = parse(document, joined);
    NodeOffsets offsets{0, region.rowsBegin, from - region.rowsBegin};
    if (!result) {
        // An error at the end, where the parser reports running out of text, is at the end
        // of the file too, even when nothing follows the cut.
        auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
        const std::size_t at =
            offset + 1 >= joined.size() ? offset + offsets.gap : offsets.at(offset);
        source.fail(at, "the XML is malformed: " + lowerFirst(result.description()) +
                            cutShortNote(text, at));
    }
    pugi::xml_node rowData = document.document_element().child(pf::kRowData);
    if (builder == nullptr || offsets(rowData) != region.rowDataStart)
        return std::nullopt;
    for (pugi::xml_node row = rowData.first_child(); row; row = row.next_sibling())
        builder->addRow(row, offsets);
    return builder->finish();
}

// Reads the rows in the piece of a few kilobytes from `from` through the parser. Returns the
// piece's end, or npos when it does not parse.
std::size_t readPiece(const PacketSource& source, const RowRegion& region, std::size_t from,
                      std::size_t chunkBytes, PacketBuilder& builder) {
    std::string_view text = source.text();
    // The parser takes a U+FEFF at the start of what it is given for a byte-order mark and
    // drops it, where the file has it as text among the rows: such a piece is not read here.
    if (text.substr(from).starts_with("\xEF\xBB\xBF"))
        return npos;
    std::size_t end = text.substr(0, region.rowsEnd).find("<ROW", from + chunkBytes);
    end = std::min(end, region.rowsEnd);
    pugi::xml_document document;
    if (!parse(document, text.substr(from, end - from)))
        return npos;
    NodeOffsets offsets{from};
    for (pugi::xml_node row = document.first_child(); row; row = row.next_sibling())
        builder.addRow(row, offsets);
    return end;
}

// Reads a file whose outline does not parse: it is malformed, and the error is found by the
// parser from the first row on that is not known to be well-formed.
std::optional<DataPacket> readMalformed(const PacketSource& source, const RowRegion& region) {
    RowScanner check(source.text(), nullptr);
    return readFromRow(source, region, check.scan(region.rowsBegin).offset, nullptr);
}

// What rows need: a record per "<" (the rows' own, as good as exactly), and text for all
// that they hold besides their markup.
struct RowsNeed {
    std::size_t rows;
    std::size_t textBytes;
};

// How much markup a row of the region holds besides its text, from the rows of the sample
// read up to `scanned`: as much in every row, whereas the text differs (files in Name order
// hold other names at the start than at the end).
double markupPerRow(const RowRegion& region, std::size_t scanned, const PacketBuilder& builder) {
    double sampleRows = static_cast<double>(std::max<std::size_t>(builder.rowCount(), 1));
    return static_cast<double>((scanned - region.rowsBegin) - builder.textBytes()) / sampleRows;
}

// What the rows in `bytes` bytes of row data holding `marks` "<" need.
RowsNeed rowsNeed(std::size_t bytes, std::size_t marks, double markupPerRow) {
    double textBytes = static_cast<double>(bytes) - markupPerRow * static_cast<double>(marks);
    return {marks, static_cast<std::size_t>(std::max(textBytes, 0.0) * 1.02) + 64};
}

// Scans the rows from `from` on, telling the progress where the scan has got to every
// progressBytes.
RowScanner::Stop scanInSteps(const PacketSource& source, RowScanner& scanner, std::size_t from,
                             const internal::PacketReadOptions& options) {
    if (!options.progress)
        return scanner.scan(from);
    RowScanner::Stop stop{from, RowScanner::Outcome::paused};
    while (stop.outcome == RowScanner::Outcome::paused) {
        stop = scanner.scan(stop.offset, stop.offset + options.progressBytes);
        options.progress(source.text().data() + stop.offset);
    }
    return stop;
}

// Reserves what the rows from `from` on need, and scans them.
RowScanner::Stop scanTheRest(const PacketSource& source, const RowRegion& region,
                             RowScanner& scanner, PacketBuilder& builder, std::size_t from,
                             const internal::PacketReadOptions& options) {
    std::string_view text = source.text();
    const std::size_t marks = source.lessThanCount() -
                              countByte(text.substr(0, region.rowsBegin), '<') -
                              countByte(text.substr(region.rowsEnd), '<');
    RowsNeed need =
        rowsNeed(region.rowsEnd - region.rowsBegin, marks, markupPerRow(region, from, builder));
    builder.reserve(need.rows, need.textBytes, region.rowsBegin);
    return scanInSteps(source, scanner, from, options);
}

// Reads the file along its rows. Returns nullopt when the whole document has to be parsed
// instead; a problem it throws is one the file really has.
std::optional<DataPacket> readAlongTheRows(const PacketSource& source,
                                           const internal::PacketReadOptions& options) {
    std::optional<RowRegion> region = findRowRegion(source.text());
    if (!region)
        return std::nullopt;
    PacketBuilder builder(source, options.budget.largestRecords());
    if (region->rowsEnd == npos || !readOutline(source, *region, builder))
        return readMalformed(source, *region);

    RowScanner scanner(source.text(), &builder);
    RowScanner::Stop stop =
        scanner.scan(region->rowsBegin, region->rowsBegin + options.sampleBytes);
    if (stop.outcome == RowScanner::Outcome::paused) {
        stop = scanTheRest(source, *region, scanner, builder, stop.offset, options);
    }
    while (stop.outcome == RowScanner::Outcome::refused) {
        std::size_t next = readPiece(source, *region, stop.offset, options.chunkBytes, builder);
        if (next == npos)
            return readFromRow(source, *region, stop.offset, &builder);
        stop = scanInSteps(source, scanner, next, options);
    }
    if (stop.offset != region->rowsEnd)
        return std::nullopt;  // the last "</ROWDATA" is not the end of the row data
    return builder.finish();
}

// Whether `part` lies inside `whole`.
bool holds(std::string_view whole, std::string_view part) {
    const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
    const auto at = reinterpret_cast<std::uintptr_t>(part.data());
    return at >= begin && at + part.size() <= begin + whole.size();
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
        PacketSource source(bytes, options.budget.largestConvertedText(bytes.size()));
        // Converted, the text is a copy: the bytes are done with.
        if (options.progress && !holds(bytes, source.text()))
            options.progress(bytes.data() + bytes.size());
        if (!options.wholeDocument) {
            if (std::optional<DataPacket> packet = readAlongTheRows(source, options)) {
                return std::move(*packet);
            }
        }
        return readWholeDocument(source, options.budget);
    } catch (const PacketProblem& problem) {
        throw EPacketError(problemText(fileName, problem));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::opening(fileName);
    } catch (const std::length_error&) {
        throw EPacketError(
            problemText(fileName, {"it holds more than this program can hold", std::nullopt}));
    }
}

}  // namespace internal

DataPacket readPacketXml(std::string_view bytes, const std::string& fileName,
                         const OpenBudget& budget, const ReadProgress& progress) {
    // Built with the caller's budget, so that the default one is never asked of the system.
    return internal::readPacketXml(bytes, fileName, {.budget = budget, .progress = progress});
}

}  // namespace table
