#pragma once
// PacketBuilder turns the parsed elements of a table file into a DataPacket, checking the
// structure docs/file-format.md prescribes. It takes the metadata once and then rows in file
// order, from one document tree or from several pieces of one; every problem is thrown as a
// PacketProblem at its place in the PacketSource text. The packet it finishes is whole and
// consistent; one that failed is never handed out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "packet/data_packet.h"
#include "packet_source.h"

namespace table {

// Where the nodes of a parsed piece lie in the source text: the piece starts at `base`; when
// `gapAt` is set, the piece is the text before gapAt joined to the text from gapAt + gap.
struct NodeOffsets {
    std::size_t base = 0;
    std::size_t gapAt = SIZE_MAX;
    std::size_t gap = 0;

    // The offset of the node's first character ("<" for an element).
    std::size_t operator()(pugi::xml_node node) const;
};

class PacketBuilder {
public:
    explicit PacketBuilder(const PacketSource& source);

    // Reads the document's root, its field list and parameters. Returns the ROWDATA element.
    pugi::xml_node readMetadata(const pugi::xml_document& document, const NodeOffsets& offsets);

    // Makes room for `rows` more records with `textBytes` bytes of text in all.
    void reserve(std::size_t rows, std::size_t textBytes);
    // Rows and bytes of string text added so far.
    std::size_t rowCount() const { return slots_.size(); }
    std::size_t textBytes() const { return textBytes_; }

    // True for a node that addRow takes: a ROW element.
    static bool isRow(pugi::xml_node node);
    // Adds the record of a ROW element. REQUIRES: readMetadata has run.
    void addRow(pugi::xml_node row, const NodeOffsets& offsets);

    // The packet built. REQUIRES: readMetadata has run.
    DataPacket finish();

private:
    void readRoot(pugi::xml_node root, const NodeOffsets& offsets);
    void readFields(pugi::xml_node fields, const NodeOffsets& offsets);
    void readParams(pugi::xml_node params, const NodeOffsets& offsets);
    int fieldIndex(const char* name, std::size_t position) const;
    // Stores `value` as field `field` of the record; false when it does not fit the type.
    bool storeValue(Slot slot, std::size_t field, std::string_view value);
    [[noreturn]] void failInRow(std::size_t offset, const std::string& what) const;

    const PacketSource& source_;
    DataPacket packet_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string_view, int> fieldsByName_;
    std::vector<std::uint64_t> rowLastSeen_;  // per field: the last row that gave it a value
    std::size_t maxCells_;
    std::size_t textBytes_ = 0;
    std::string resolved_;  // an attribute value with its references resolved
};

}  // namespace table
