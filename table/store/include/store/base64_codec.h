#pragma once
// Bytes in a table file: base64 in the standard alphabet with "=" padding (RFC 4648). Reading
// skips XML white space anywhere (other programs break long values into lines) and refuses
// anything else that is not of that form, including padding bits that are not zero, so that
// one text stands for each value.

#include <cstddef>
#include <string>
#include <string_view>

namespace table::base64_codec {

// Decodes `text` into `bytes`; false when it is not base64.
bool decode(std::string_view text, std::string& bytes);

// The length of the base64 form of `size` bytes.
constexpr std::size_t encodedSize(std::size_t size) {
    return (size + 2) / 3 * 4;
}
// Writes the base64 form of `bytes`, on one line, at `out` and returns its end. REQUIRES:
// room for encodedSize(bytes.size()) bytes.
char* encode(std::string_view bytes, char* out);

}  // namespace table::base64_codec
