#pragma once
// UTF-8 text helpers for the engine: prefixes in characters and case-blind matching.

#include <cstddef>
#include <string>
#include <string_view>

namespace table {

bool isValidUtf8(std::string_view text);

// The first `characters` characters of valid UTF-8 text (all of it when shorter).
std::string_view utf8Prefix(std::string_view text, std::size_t characters);

// Unicode full case folding (ICU), so that case-blind matching holds for Latin,
// Cyrillic and every other script. Bytes that are not valid UTF-8 are kept as they are.
std::string foldCase(std::string_view text);

// True when foldCase(text) equals `foldedKey` (with `prefix`: starts with it), folding
// `text` as it goes and stopping at the first difference, without allocating.
// REQUIRES: `foldedKey` is the result of foldCase.
bool foldedTextMatches(std::string_view text, std::string_view foldedKey, bool prefix);

}  // namespace table
