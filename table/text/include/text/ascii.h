#pragma once
// ASCII character helpers for the engine's parsers: the blanks of XML and of expressions,
// and case mapping of the 26 Latin letters only, which no locale can change.

#include <cstdint>
#include <string>
#include <string_view>

namespace table {

// The white space of XML 1.0: blank, tab, line feed, carriage return.
constexpr bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr char toLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char toUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Eight ASCII bytes packed in a word with their Latin capitals made small, all at once.
// REQUIRES: every byte of `word` is below 0x80.
constexpr std::uint64_t toLowerAsciiWord(std::uint64_t word) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    std::uint64_t fromA = word + (0x80 - 'A') * kEachByte;      // high bit: byte >= 'A'
    std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * kEachByte;  // high bit: byte > 'Z'
    std::uint64_t capitals = fromA & ~pastZ & 0x80 * kEachByte;
    return word | capitals >> 2;  // 0x80 >> 2 is the case bit, 0x20
}

// `text` with its Latin capitals made small; every other byte is kept.
inline std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = toLowerAscii(c);
    return lower;
}

// `text` with its small Latin letters made capital; every other byte is kept.
inline std::string toUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = toUpperAscii(c);
    return upper;
}

// True when `a` and `b` are the same text but for the case of ASCII letters.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}

// True when every byte of `text` is below 0x80.
constexpr bool isAsciiText(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// `text` without the XML white space at either end.
constexpr std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace table
