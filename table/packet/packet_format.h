#pragma once
// The vocabulary of the table-file format (docs/file-format.md) that its reader and writer
// share, so that both always speak the same format.

#include <cstddef>
#include <string>

#include "store/field_defs.h"

namespace table::packet_format {

// The one version of the format: the root element's Version attribute.
inline constexpr const char* kVersion = "2.0";

// Words of the "options" attribute of an index definition.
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

// The first field a table file cannot carry, with the reason: a name that is not an XML
// name or that another field has (a row stores each value in an attribute named after its
// field), or a string field without a width of at least 1.
struct FieldListProblem {
    std::size_t field = 0;
    std::string what;  // empty when every field can be carried
};
FieldListProblem checkFieldList(const TFieldDefs& fields);

}  // namespace table::packet_format
