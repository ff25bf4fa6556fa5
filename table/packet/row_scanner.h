#pragma once
// RowScanner reads the content of a table file's <ROWDATA> straight from the text into a
// PacketBuilder, without building a tree: one pass that expects each row's attributes as
// the writer writes them. It takes what well-formed row data holds — white space, comments,
// processing instructions and <ROW> elements, empty or closed by </ROW> with nothing but
// those between — and stops, before the row it is in, at anything else, so that the caller
// can let the XML parser judge the rest. A row is handed to the builder only once it is
// known to be well-formed, so stopping never leaves half a row behind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_scan.h"
#include "packet_builder.h"

namespace table {

// What the 64 bytes of a text from `base` hold, a bit a byte: double quotes, bytes that may be
// raw white space, "&" or "<", and bytes from 0x80. One window serves most of a row, whose
// values in double quotes are then found by a few operations on bits, without waiting for the
// text after each one to be loaded and looked at.
struct ValueWindow {
    std::size_t base = 0;
    ValueBytes bytes = {0, 0, 0};
};

class RowScanner {
public:
    enum class Outcome {
        finished,  // at the "<" of "</ROWDATA>"
        paused,    // at the first row at or past the offset asked for
        refused,   // at the start of the first thing the scanner does not take
    };
    struct Stop {
        std::size_t offset;
        Outcome outcome;
    };

    // Scans `text`, the PacketSource text, into `builder`, whose metadata has been read; with
    // no builder, only checks that the rows are well-formed.
    RowScanner(std::string_view text, PacketBuilder* builder);

    // Adds the rows from `from`, an offset in the content of <ROWDATA>, on to the end of the
    // row data, the first row at or past `pauseAt`, or the first thing it does not take.
    // Throws the PacketProblem of a row that breaks the layout.
    Stop scan(std::size_t from, std::size_t pauseAt = SIZE_MAX);

private:
    // Reads the row whose "<ROW" is at `at` into attributes_; returns the offset past it, or
    // npos when the row is not one the scanner takes.
    std::size_t readRow(std::size_t at);
    // Skips a comment or processing instruction at `at`; npos when there is none there.
    std::size_t skipMisc(std::size_t at) const;
    std::size_t skipSpace(std::size_t at) const;
    // Hands the row read to the builder.
    void addRow(std::size_t at);

    // The field from `fromField` on whose start, as the writer gives its attribute, the text
    // at `at` is; kNoField when there is none.
    std::size_t matchStart(std::size_t at, std::size_t fromField) const;
    // Reads the attribute name at `at` and the "=" after it; returns the offset of the value's
    // quote, or npos when the text there is not an attribute the scanner takes.
    std::size_t readName(std::size_t at, std::string_view& name) const;

    std::string_view text_;
    PacketBuilder* builder_;
    // ' Name="' for each field; a start of up to 8 bytes is compared as one word.
    struct FieldStart {
        std::string text;
        std::uint64_t word, mask;
    };
    std::vector<FieldStart> starts_;
    // The row's attributes are the first attributeCount_; the vector only grows, so that a
    // row costs no allocation.
    std::vector<ScannedAttribute> attributes_;
    std::size_t attributeCount_ = 0;

    ValueWindow window_;
    // valueEnd, through the window: refilled from `at` when the window does not hold the
    // value's end.
    std::size_t windowValueEnd(std::size_t at, char quote, ScannedAttribute& traits);
};

}  // namespace table
