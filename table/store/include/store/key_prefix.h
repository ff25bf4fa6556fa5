#pragma once
// A sixteen-byte summary of an index key that orders like the key wherever two summaries
// differ: for keys a before-or-with b, prefix(a) <= prefix(b). Equal summaries say nothing,
// and the keys themselves must be compared. RowOrder keeps one per row and per child node, so a
// search decides most steps without reading a record (value_order.h makes them).

#include <compare>
#include <cstdint>

namespace table {

// Trivial, so that arrays of them cost nothing until written; KeyPrefix{} is the lowest.
struct KeyPrefix {
    std::uint64_t high;
    std::uint64_t low;

    friend auto operator<=>(const KeyPrefix&, const KeyPrefix&) = default;
};

}  // namespace table
