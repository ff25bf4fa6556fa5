#pragma once
// A text's bytes as big-endian words, zero-padded: numbers that compare as the bytes do, so
// that words decide an order of texts wherever they differ. The key sort reads texts this
// way, and turns its words back into bytes to summarise them; the key summaries
// (key_summary.cpp) are two such words.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace table {

// The eight bytes at `at` as a big-endian word.
inline std::uint64_t bigEndianAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// Writes `word` at `at` as the eight bytes it was read from by bigEndianAt.
inline void storeBigEndian(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
}

// The word of `text` from byte 8 * w, zero-padded: from one load within the text, without a
// branch on its length, since names of every length come mixed and such a branch would be
// mispredicted for most of them. A word that the text ends in is loaded from the text's last
// eight bytes and shifted into place; a word past the end is zero.
// REQUIRES: text.size() >= 8.
inline std::uint64_t wordOfLongText(std::string_view text, std::size_t w) {
    std::size_t start = w * 8;
    std::size_t at = std::min(start, text.size() - 8);
    std::size_t before = start - at;  // bytes loaded that lie before `start`
    std::uint64_t word = bigEndianAt(text.data() + at) << (8 * (before & 7));
    return word & (before < 8 ? ~std::uint64_t{0} : 0);
}

// The first word of a text of at most eight bytes, given as a store's cell holds it: the
// bytes in memory order, zero-padded.
inline std::uint64_t wordOfShortText(std::uint64_t cell) {
    return bigEndianAt(reinterpret_cast<const char*>(&cell));
}

}  // namespace table
