#pragma once
// The rules of XML 1.0 text that table files rely on, shared by the packet reader and writer:
// which characters a document may hold, which names an attribute may have, how values are
// escaped on writing and their references resolved on reading, and where an offset lies.

#include <cstddef>
#include <string>
#include <string_view>

#include "byte_scan.h"

namespace table {

// A place in a text, both counted from 1; the column counts characters, not bytes.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// Where `offset` (a byte offset into UTF-8 `text`, at most its size) lies.
TextPosition positionOf(std::string_view text, std::size_t offset);

// True for the characters XML 1.0 allows in a document.
bool isXmlChar(char32_t c);

// True when UTF-8 `name` is an XML name without a colon, so it can name an attribute.
bool isXmlName(std::string_view name);

// The first problem with UTF-8 `text` as the characters of an XML document: bytes that are not
// UTF-8, or characters XML does not allow (such as NUL and most control characters).
struct TextFault {
    std::size_t offset = std::string_view::npos;  // npos: no fault
    bool notUtf8 = false;                         // else a character XML does not allow
    char32_t character = 0;                       // the character, when notUtf8 is false
};
// What one pass over the text of a document finds: its first fault, and, up to the fault, how
// many "<" it holds and where its first two declaration marks stand (a "<" followed by "!" or
// "?", which begins a comment, CDATA section, document type declaration or processing
// instruction).
struct TextSurvey {
    TextFault fault;
    MarkupTally markup;
};
TextSurvey surveyText(std::string_view text);

// `raw`, an attribute value, with its raw white space made blanks as XML reads it: a line
// break (CR LF, CR or LF) and a tab each become one blank; references stay as they are. The
// result is stored in `out`.
std::string_view normaliseSpace(std::string_view raw, std::string& out);

// The most bytes writeAttributeValue writes for one byte of its value.
inline constexpr std::size_t kMaxEscapedBytesPerByte = 6;

// Writes `value` at `out` as the content of a double-quoted attribute and returns the end of
// what it wrote: & < > " ' become entity references, tab, newline and carriage return
// character references (so that they survive attribute-value normalisation), and each byte
// that is not UTF-8 or a character XML does not allow becomes U+FFFD, so the output is
// always well-formed. REQUIRES: room for kMaxEscapedBytesPerByte bytes per byte of `value`.
char* writeAttributeValue(std::string_view value, char* out);

// `text` in double quotes for a message, cut short (marked "...") past 40 characters.
std::string quoteForMessage(std::string_view text);

// Resolves the references in a raw attribute value: the five predefined entities and character
// references to characters XML allows; a raw "<" is not allowed. On success stores the result in
// `out` and returns an empty string; otherwise returns what is wrong, naming the offending
// reference.
std::string resolveReferences(std::string_view raw, std::string& out);

}  // namespace table
