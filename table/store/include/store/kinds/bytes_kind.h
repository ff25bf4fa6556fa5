#pragma once
// Bytes and notes (ftBlob, fieldtype "bin.hex" or with SUBTYPE "Binary"; ftGraphic,
// "Graphics"; the notes ftMemo, "Text", ftWideMemo, "WideText", and ftFmtMemo, "Formatted"):
// bytes, held in a text cell as they are and written in base64 (base64_codec.h). A note's
// bytes are its text: UTF-16LE in a wide note, else UTF-8 or a single-byte encoding, and a
// value given as text is stored in that form. The grid shows a note's first line and the size
// of other bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/base64_codec.h"
#include "store/kinds/value_kind.h"

namespace table::bytes_kind {

inline constexpr const char* kFileCode = "bin.hex";
inline constexpr const char* kBinarySubtype = "Binary";
inline constexpr const char* kGraphicsSubtype = "Graphics";
inline constexpr const char* kTextSubtype = "Text";
inline constexpr const char* kWideTextSubtype = "WideText";
inline constexpr const char* kFormattedSubtype = "Formatted";

// The bytes a file's `text` writes, into `bytes`; false when it is not base64.
inline bool parse(std::string_view text, std::string& bytes) {
    return base64_codec::decode(text, bytes);
}
// The room write() takes for `size` bytes.
inline std::size_t writtenSize(std::size_t size) {
    return base64_codec::encodedSize(size);
}
// Writes the file's form of `bytes` at `out` and returns its end. REQUIRES: room for
// writtenSize(bytes.size()) bytes.
inline char* write(std::string_view bytes, char* out) {
    return base64_codec::encode(bytes, out);
}

// A column of bytes shows a note's first line, or the size of other bytes, in this many
// characters.
WidestForm widest(int size);

extern const ValueKind kKind;

}  // namespace table::bytes_kind
