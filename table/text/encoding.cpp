/*
 * Converts text between UTF-8, UTF-16 and windows-1251, appending to a string the caller supplies.
 * The UTF-16 reader stops at the first malformed unit and reports its offset, leaving the choice
 * of what to do to its caller. noteAsUtf8() builds on that by putting U+FFFD in place of each bad
 * unit and resuming after it, while the UTF-16 writer makes the same replacement itself.
 */
#include "text/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <unicode/utf8.h>

#include "text/utf8.h"

namespace table {
namespace {

// Characters of windows-1251 bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

}  // namespace

// Does not check `c`: a lone surrogate would come out as three bytes that are not valid UTF-8, so
// callers must filter those first. U+0416 takes the second branch and gives D0 96.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Returns npos when all of `bytes` was converted, else the byte offset of the first bad unit; the
// text before it is already in `out`.
std::size_t appendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto unit = [&](std::size_t i) -> char32_t {
        return bigEndian ? char32_t(p[i] << 8 | p[i + 1]) : char32_t(p[i + 1] << 8 | p[i]);
    };
    // UTF-8 needs at most three bytes for each two-byte unit.
    out.reserve(out.size() + bytes.size() / 2 * 3);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A pair needs the four bytes i to i + 3; a high surrogate cut off by the end is
            // reported at its own offset.
            if (i + 3 >= bytes.size())
                return i;
            char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return i;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of 2 below
            // skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return i;
        }
        appendUtf8(c, out);
    }
    // An odd last byte leaves `i` on it, so it is reported as bad; empty input gives npos.
    return i < bytes.size() ? i : std::string_view::npos;
}

void appendUtf8AsUtf16LE(std::string_view text, std::string& out) {
    auto unit = [&](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // Moves `i` past the sequence it read and makes `c` negative when that is malformed, so
        // the loop advances on bad input too.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            c = 0xFFFD;
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
}

void appendWindows1251AsUtf8(std::string_view bytes, std::string& out) {
    // An estimate, not a bound: some characters, such as U+20AC, take three bytes, and the string
    // then grows by itself.
    out.reserve(out.size() + bytes.size() * 2);
    for (char byte : bytes) {
        auto b = static_cast<std::uint8_t>(byte);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0xC0) {
            appendUtf8(0x0410 + (b - 0xC0), out);
        } else {
            // The branches above leave only 0x80 to 0xBF, so the index stays within 0 to 63.
            appendUtf8(kWindows1251High[b - 0x80], out);
        }
    }
}

std::string noteAsUtf8(std::string_view bytes, bool wide) {
    std::string text;
    if (!wide) {
        // UTF-8 must be tried first, since the windows-1251 conversion accepts any bytes and would
        // never fall through.
        if (isValidUtf8(bytes))
            return std::string(bytes);
        appendWindows1251AsUtf8(bytes, text);
        return text;
    }
    // Each round drops at least one byte, so the loop ends. For 41 00 00 DC 42 00 the first round
    // appends "A" and stops at 2; U+FFFD follows, four bytes go, and the next round appends "B".
    for (;;) {
        const std::size_t bad = appendUtf16AsUtf8(bytes, false, text);
        if (bad == std::string_view::npos)
            return text;
        appendUtf8(0xFFFD, text);
        // An odd last byte is reported at size - 1, where bad + 2 would pass the end, which
        // remove_prefix() does not allow.
        bytes.remove_prefix(std::min(bad + 2, bytes.size()));
    }
}

}  // namespace table
