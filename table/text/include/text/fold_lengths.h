#pragma once
// The byte lengths that texts of one case folding may have, so that a case-blind search can
// pass over most values on their length alone, without reading them.

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

namespace table {

// A set of byte lengths below kMostFoldLengths: bit n stands for n bytes.
inline constexpr std::size_t kMostFoldLengths = 256;
using TextLengths = std::bitset<kMostFoldLengths>;

// The lengths of the texts whose foldCase is `foldedKey`: every such text has one of them.
// Most code points fold to as many bytes as they have, so the set is small (often the key's
// length alone); the others are taken from ICU's case folding data. Nullopt for a key too long
// for the set to hold every length (longer than kMostFoldLengths / 4 bytes, since no code point
// folds to fewer than one byte or has more than four).
// REQUIRES: `foldedKey` is the result of foldCase.
std::optional<TextLengths> lengthsFoldingTo(std::string_view foldedKey);

}  // namespace table
