#pragma once
// A sixteen-byte summary of an index key that orders like the key wherever two summaries
// differ: for keys a before-or-with b, prefix(a) <= prefix(b). Equal summaries say nothing,
// and the keys themselves must be compared, unless the summary is exact: equal exact
// summaries come only from equal keys. RowOrder keeps one per row and per child node, so a
// search decides most steps without reading a record (value_order.h makes them).

#include <compare>
#include <cstdint>
#include <string_view>

namespace table {

// Trivial, so that arrays of them cost nothing until written; KeyPrefix{} is the lowest.
struct KeyPrefix {
    std::uint64_t high;
    std::uint64_t low;

    // True when the summary holds its whole key; the low byte is the key's encoded length
    // plus one then (see summariseText), and anything else otherwise.
    bool exact() const {
        auto tail = low & 0xFF;
        return tail >= 1 && tail <= 16;
    }

    friend auto operator<=>(const KeyPrefix&, const KeyPrefix&) = default;
};

// The summary of a text key in byte order. Its first fifteen bytes are the text's bytes with
// each Cyrillic letter (two bytes of UTF-8) in one, so that a name of up to fifteen letters
// fits, in an encoding that orders as the bytes do; any bytes at all, valid UTF-8 or not,
// are encoded in order. The last byte is the encoded length plus one when the text fits,
// which makes the summary exact, and 0xFF when it does not.
// A text's summary depends only on its first 32 bytes and on whether there are more.
KeyPrefix summariseText(std::string_view text);

}  // namespace table
