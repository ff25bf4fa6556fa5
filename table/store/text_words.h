#pragma once
// Bytes as big-endian words: numbers that compare as the bytes do, so that a summary's
// sixteen bytes order as its two words.

#include <bit>
#include <cstdint>
#include <cstring>

#include "store/key_prefix.h"

namespace table {

// The eight bytes at `at` as a big-endian word.
inline std::uint64_t bigEndianAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// The summary of a text from the sixteen bytes of its ranks (Collation::summarise),
// complemented for a descending index, whose order that reverses.
inline KeyPrefix prefixOfRanks(const unsigned char* ranks, bool descending) {
    const auto* at = reinterpret_cast<const char*>(ranks);
    const KeyPrefix prefix{bigEndianAt(at), bigEndianAt(at + 8)};
    return descending ? KeyPrefix{~prefix.high, ~prefix.low} : prefix;
}

}  // namespace table
