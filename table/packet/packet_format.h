#pragma once
// The vocabulary of the table-file format (docs/file-format.md): every element, attribute and
// type name a table file uses, spelled once here for both its reader and its writer. The
// reader takes two layouts, the common data-packet layout and the program's earlier one; the
// writer writes the common one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "name_table.h"
#include "store/field_defs.h"

namespace table::packet_format {

// Elements.
inline constexpr const char* kDataPacket = "DATAPACKET";
inline constexpr const char* kMetadata = "METADATA";
inline constexpr const char* kFields = "FIELDS";
inline constexpr const char* kField = "FIELD";
inline constexpr const char* kParams = "PARAMS";
inline constexpr const char* kIndex = "INDEX";  // the earlier layout's index definition
inline constexpr const char* kRowData = "ROWDATA";
inline constexpr const char* kRow = "ROW";

// The root's attribute and the one version of the format.
inline constexpr const char* kVersionAttribute = "Version";
inline constexpr const char* kVersion = "2.0";

// Attributes of FIELD. The earlier layout spells the width "width"; the common one "WIDTH".
inline constexpr const char* kAttrName = "attrname";
inline constexpr const char* kFieldName = "fieldname";  // the field's name, when not attrname
inline constexpr const char* kFieldType = "fieldtype";
inline constexpr const char* kWidth = "WIDTH";
inline constexpr const char* kEarlierWidth = "width";
inline constexpr const char* kReadOnlyField = "readonly";
inline constexpr const char* kRequired = "required";
inline constexpr const char* kSubtype = "SUBTYPE";
inline constexpr const char* kDecimals = "DECIMALS";
// What a FIELD may hold: PARAM elements, kept as they are; FIELDS would make it a nested table.
inline constexpr const char* kFieldParam = "PARAM";
inline constexpr const char* kNestedType = "nested";

// Attributes of PARAMS that the program interprets; any other is kept as it is.
inline constexpr const char* kAutoIncValue = "AUTOINCVALUE";
inline constexpr const char* kDisableInserts = "DISABLE_INSERTS";
inline constexpr const char* kDisableEdits = "DISABLE_EDITS";
inline constexpr const char* kDisableDeletes = "DISABLE_DELETES";
inline constexpr const char* kReadOnlyTable = "READONLY";
inline constexpr const char* kChangeLog = "CHANGE_LOG";
// The program's own parameter for index definitions: "name field [option...]", entries
// separated by ";". A parameter, not an element, so that readers of the common layout,
// which keep parameters they do not know, read it without failing.
inline constexpr const char* kIndexDefs = "CONTACTS_INDEXDEFS";

// A parameter kept as it is read, whose value the open reads too: the Windows locale id
// (decimal) of the table's language, which gives the order of its texts.
inline constexpr const char* kLocaleId = "LCID";

// Attributes of the earlier layout's INDEX element.
inline constexpr const char* kIndexName = "name";
inline constexpr const char* kIndexFields = "fields";
inline constexpr const char* kIndexOptions = "options";

// The attribute of ROW that says what a row is in the change log, and its bits.
inline constexpr const char* kRowState = "RowState";
enum RowStateBit : unsigned {
    kRowOriginal = 1,  // the original version of a modified record
    kRowDeleted = 2,
    kRowInserted = 4,
    kRowModified = 8,  // the new version: the fields that changed
    kRowNestedChanged = 64,
};

// Flag values. The reader takes them in any mix of capitals.
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";

// The type codes and SUBTYPEs of fields, and the ones the writer uses, are each kind's, in the
// kinds' table (store/kinds/kind_table.h).

// Words of an index definition's options.
struct IndexOptionWord {
    TIndexOption option;
    const char* word;
};
inline constexpr IndexOptionWord kIndexOptionWords[] = {
    {ixPrimary, "primary"},
    {ixUnique, "unique"},
    {ixDescending, "descending"},
    {ixCaseInsensitive, "caseinsensitive"},
};

// The first field or index a table file cannot carry, with the reason: a field name that is
// not an XML name, that another field has or that rows use for their state (a row stores
// each value in an attribute named after its field), a string field without a width of at
// least 1, or an index whose name is not an XML name.
struct DefinitionProblem {
    std::size_t field = 0;  // the field, when the problem is one of a field
    std::string what;       // empty when everything can be carried
};
DefinitionProblem checkFieldList(const TFieldDefs& fields);
// The same, filling `names` with the fields' names and `attributes` with the row attributes of
// their values, each numbered as its field as far as the fields are checked.
DefinitionProblem checkFieldList(const TFieldDefs& fields, NameTable& names, NameTable& attributes);
DefinitionProblem checkIndexDefs(std::span<const TIndexDef> indexes);

}  // namespace table::packet_format
