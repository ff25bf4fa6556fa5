#pragma once
// PacketBuilder turns the parsed elements of a table file into a DataPacket, checking the
// structure docs/file-format.md prescribes, in either layout it describes. It takes the
// metadata once and then rows in file order, attribute by attribute, from whatever parsed
// them; every problem is thrown as a PacketProblem at its place in the PacketSource text.
// finish() applies a change log the file carries (packet_change_log.cpp). The packet it
// finishes is whole and consistent; one that failed is never handed out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "name_table.h"
#include "packet/data_packet.h"
#include "packet_format.h"
#include "packet_source.h"
#include "store/kinds/kind_table.h"

namespace table {

// Where the nodes of a parsed piece lie in the source text: the piece starts at `base`; when
// `gapAt` is set, the piece is the text before gapAt joined to the text from gapAt + gap.
struct NodeOffsets {
    std::size_t base = 0;
    std::size_t gapAt = SIZE_MAX;
    std::size_t gap = 0;

    // The offset of the node's first character ("<" for an element).
    std::size_t operator()(pugi::xml_node node) const;
    // The source offset of `offset` in the piece.
    std::size_t at(std::size_t offset) const { return base + offset + (offset >= gapAt ? gap : 0); }
};

// An attribute of a row as the row scanner found it in the text, its value raw (references
// unresolved, white space not normalised), or as the parser found it, its white space then
// normalised. Rows of either reader go through the same rules.
struct ScannedAttribute {
    static constexpr std::size_t kNoField = SIZE_MAX;
    // The field, when the scanner knew it by the start the writer gives it; else kNoField,
    // and `name` is to be looked up.
    std::size_t field = kNoField;
    std::string_view name, value;
    bool rawSpace = false;    // a tab, line feed or carriage return, which XML reads as a blank
    bool references = false;  // "&" or "<"
    bool ascii = true;        // only 7-bit ASCII
};

class PacketBuilder {
public:
    // The records may take at most `largestRecords` bytes of memory.
    PacketBuilder(const PacketSource& source, std::size_t largestRecords);

    // Reads the document's root, its field list and parameters. Returns the ROWDATA element,
    // a null node when the file has none (a table without records).
    pugi::xml_node readMetadata(const pugi::xml_document& document, const NodeOffsets& offsets);

    // Makes room for `rows` more records with `textBytes` bytes of text in all. Refuses, at
    // `offset` (where the rows begin) and before taking any memory for them, rows that would
    // need more cells than the file's size allows.
    void reserve(std::size_t rows, std::size_t textBytes, std::size_t offset);
    // Rows and bytes of string text added so far.
    std::size_t rowCount() const { return slots_.size(); }
    std::size_t textBytes() const { return textBytes_; }

    // True for a node that addRow takes: a ROW element.
    static bool isRow(pugi::xml_node node);
    // Adds the record of a parsed ROW element. REQUIRES: readMetadata has run.
    void addRow(pugi::xml_node row, const NodeOffsets& offsets);
    // Adds the record of the well-formed ROW element whose "<" is at `offset`, its attributes
    // as scanned. REQUIRES: readMetadata has run.
    void addScannedRow(std::size_t offset, const ScannedAttribute* attributes, std::size_t count);
    // The fields read from the metadata.
    const TFieldDefs& fields() const { return packet_.fields; }

    // The packet built, with its change log applied. REQUIRES: readMetadata has run.
    DataPacket finish();

private:
    // Refuses `rows` rows in all when they would need more cells than the file allows.
    void checkCells(std::size_t rows, std::size_t offset) const;
    // What the reader checks a field's values against.
    struct FieldRule {
        const ValueKind* kind;
        ValueRule values;
    };
    struct ChangeLogEntry {
        std::uint64_t row, replaces, state;
    };

    void readRoot(pugi::xml_node root, const NodeOffsets& offsets);
    void readFields(pugi::xml_node fields, const NodeOffsets& offsets);
    void readField(pugi::xml_node field, std::size_t offset);
    // The field type `subtype` makes of `code`; fails for one the program does not hold.
    template <class FieldAttributes>
    TFieldType subtypeField(const FieldAttributes& attributes, const FileCode& code,
                            const std::string& subtype, const std::string& name) const;
    // Reads a fixed-point field's WIDTH and DECIMALS into `def`.
    template <class FieldAttributes>
    void readDecimalDigits(const FieldAttributes& attributes,
                           const std::optional<std::string>& width,
                           const std::optional<std::string>& decimals, const std::string& name,
                           TFieldDef& def) const;
    // Reads the PARAM children of the field just read.
    void readFieldParams(pugi::xml_node field, const NodeOffsets& offsets);
    void readParams(pugi::xml_node params, const NodeOffsets& offsets);
    // Makes room for `more` index definitions, as far as the limit allows.
    void reserveIndexes(std::size_t more);
    void readIndexParameter(std::string_view list, std::size_t offset);
    void addIndex(TIndexDef def, std::string_view options, std::size_t offset);
    void readChangeLog(std::string_view list, std::size_t offset);
    void setRowState(std::string_view raw);
    int fieldIndex(std::string_view name, std::size_t position) const;
    // Starts the record of the ROW element whose "<" is at `offset`.
    void beginRow(std::size_t offset);
    // Fails: the row begun holds `what` (a description such as "the element <Name>") at
    // `offset`.
    [[noreturn]] void failRowContent(std::size_t offset, const std::string& what) const;
    // Adds the attributes of the row begun, whichever reader found them: every rule a row's
    // attributes keep, with its message, is here or in what it calls.
    void addRowAttributes(const ScannedAttribute* attributes, std::size_t count);
    // Adds the value of field `field` to the row begun, its value `raw` as the file has it
    // (with its references unresolved); `references` tells whether it holds "&" or "<",
    // `ascii` whether it is 7-bit ASCII.
    void addRowValue(std::size_t field, std::string_view raw, bool references, bool ascii);
    // addRowValue for a field the row has given no value yet.
    void addUniqueValue(std::size_t field, std::string_view raw, bool references, bool ascii);
    // Stores `value` as field `field` of the record; false when it does not fit the type.
    bool storeValue(std::size_t field, std::string_view value, bool ascii);
    [[noreturn]] void failInRow(const std::string& what) const;
    [[noreturn]] void failValue(std::size_t field, std::string_view value) const;
    [[noreturn]] void failChangeLog(const std::string& what) const;
    // How the rows of a change log that adds up lead from one version of a record to the next.
    struct ChangeLogLinks {
        std::vector<std::uint64_t> replacedBy;  // per row: the row replacing it, 0 for none
        std::vector<bool> first;                // per row: a record's first version
    };
    // Checks that the log adds up, and links its rows.
    ChangeLogLinks checkChangeLog() const;
    void applyChangeLog(const ChangeLogLinks& links);
    unsigned rowState(std::size_t row) const {
        return row < rowStates_.size() ? rowStates_[row] : 0;
    }

    const PacketSource& source_;
    DataPacket packet_;
    std::vector<FieldRule> rules_;
    std::vector<Slot> slots_;
    // Filled before the parameters: the fields' names and the row attributes of their values,
    // each numbered as its field.
    NameTable fieldNames_, fieldAttributes_;
    // Attributes of names the format does not define, and <PARAM> elements, of all fields.
    std::size_t fieldOtherAttributes_ = 0;
    std::size_t fieldParams_ = 0;
    NameTable indexNames_;                    // of packet_.params.indexDefs
    std::vector<std::uint64_t> rowLastSeen_;  // per field: the last row that gave it a value
    std::size_t maxCells_;
    std::size_t maxCellBytes_;  // what the records may take of the open's budget
    std::size_t maxRows_ = 0;   // the most rows both allow, once the fields are known
    std::size_t textBytes_ = 0;
    std::string resolved_;    // an attribute value with its references resolved
    std::string normalised_;  // a scanned value with its raw white space made blanks
    std::string decoded_;     // the bytes of a base64 value
    // The attributes of a parsed row, as the scanner hands over its own.
    std::vector<ScannedAttribute> parsedAttributes_;
    // The row being read.
    Slot slot_ = 0;
    std::size_t rowOffset_ = 0;
    std::uint64_t rowStateSeen_ = 0;  // the last row that had a RowState
    // The change log: the CHANGE_LOG entries and each row's RowState, kept only once a row
    // has one, and where to report a log that does not add up.
    std::vector<ChangeLogEntry> changeLog_;
    std::vector<std::uint8_t> rowStates_;
    std::size_t changeLogOffset_ = SIZE_MAX;
};

}  // namespace table
