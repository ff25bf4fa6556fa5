#pragma once
// Conversion of table-file bytes to UTF-8: from UTF-16 in either byte order and from
// windows-1251. The converters append to `out`. And the text of a note's bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace table {

// Appends the UTF-8 form of code point `c` (at most U+10FFFF) to `out`.
void appendUtf8(char32_t c, std::string& out);

// Converts UTF-16 without its byte-order mark. Returns npos, or the offset in `bytes` of the
// first unit that is not UTF-16 (an unpaired surrogate, a trailing odd byte); `out` then holds
// the text before it, so that the caller can say where in the text the problem lies.
std::size_t appendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out);

// Converts UTF-8 `text` to UTF-16LE bytes; a byte that is not UTF-8 becomes U+FFFD.
void appendUtf8AsUtf16LE(std::string_view text, std::string& out);

// Converts windows-1251. The one byte the code page leaves unassigned, 0x98, becomes U+0098,
// as the system's own and ICU's converters have it.
void appendWindows1251AsUtf8(std::string_view bytes, std::string& out);

// The text of a note's bytes: UTF-16LE for a wide note, each unit that is not UTF-16
// becoming U+FFFD; for any other, the bytes themselves when they are UTF-8, else windows-1251.
std::string noteAsUtf8(std::string_view bytes, bool wide);

}  // namespace table
