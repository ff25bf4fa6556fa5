#pragma once
// Encodings that a file names in its XML declaration, converted by ICU: any single- or
// multi-byte encoding that keeps ASCII as ASCII (koi8-r, cp866, iso-8859-5, windows-1252,
// Shift_JIS, …), so that the declaration itself and all markup read the same in it as in
// UTF-8. Encodings that do not (EBCDIC, UTF-7, UTF-32, the stateful ISO-2022 ones) are not
// taken: markup in them is not what it seems to a reader that looks for "<".

#include <cstddef>
#include <string>
#include <string_view>

namespace table {

enum class CharsetKind {
    unknown,        // ICU knows no encoding of that name
    notAsciiBased,  // one that does not keep ASCII as ASCII, or that shifts between states
    singleByte,
    multiByte,
};

// What the encoding called `name` is.
CharsetKind classifyCharset(const std::string& name);

// Converts `bytes` of the encoding `name` to UTF-8, appending to `out`. Returns npos, or the
// offset in `bytes` of the first byte sequence that the encoding does not define; `out` then
// holds the text before it. REQUIRES: classifyCharset(name) is singleByte or multiByte.
std::size_t appendCharsetAsUtf8(std::string_view bytes, const std::string& name, std::string& out);

}  // namespace table
