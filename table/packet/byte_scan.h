#pragma once
// Wide scans over the text of a table file, for the passes that look at every byte of it:
// counting the row marks before the records are reserved, and finding the markup whose content
// the reader checks itself. Sixteen bytes are looked at in one step where the processor can.

#include <cstddef>
#include <string_view>

namespace table {

// How many times `byte` occurs in `text`.
std::size_t countByte(std::string_view text, char byte);

// The offset, from `from` on, of the first "<" followed by "!" or "?" (a comment, CDATA
// section, document type declaration or processing instruction), or npos when there is none.
std::size_t findDeclarationMark(std::string_view text, std::size_t from);

}  // namespace table
