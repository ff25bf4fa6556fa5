#pragma once
// Bytes as big-endian words: numbers that compare as the bytes do, so that a summary's
// sixteen bytes order as its two words.

#include <bit>
#include <cstdint>
#include <cstring>

namespace table {

// The eight bytes at `at` as a big-endian word.
inline std::uint64_t bigEndianAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

}  // namespace table
