#include "xml_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

#include "byte_scan.h"
#include "text/encoding.h"
#include "text/numbers.h"
#include "text/utf8.h"

namespace table {
namespace {

// Decodes the well-formed UTF-8 sequence at text[i] (surrogates, overlong forms and code
// points past U+10FFFF are not). Returns its length, or 0 when it is not well-formed.
// ICU's decoder is the same one isValidUtf8 uses, so both agree on what UTF-8 is.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
        c = static_cast<std::uint8_t>(text[i]);
        return 1;
    }
    // A sequence is at most 4 bytes, so a window of 4 keeps the offsets within int32.
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data() + i);
    std::int32_t length = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - i));
    std::int32_t k = 0;
    UChar32 decoded;
    U8_NEXT(s, k, length, decoded);
    if (decoded < 0)
        return 0;
    c = static_cast<char32_t>(decoded);
    return static_cast<std::size_t>(k);
}

bool isNameStartChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
    return isNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// What writeAttributeValue writes for the ASCII characters it escapes.
constexpr std::array<std::string_view, 128> kEscapes = [] {
    std::array<std::string_view, 128> escapes{};
    escapes['&'] = "&amp;";
    escapes['<'] = "&lt;";
    escapes['>'] = "&gt;";
    escapes['"'] = "&quot;";
    escapes['\''] = "&apos;";
    escapes['\t'] = "&#9;";
    escapes['\n'] = "&#10;";
    escapes['\r'] = "&#13;";
    return escapes;
}();

// Bytes writeAttributeValue copies as they are.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x80; ++b)
        plain[b] = kEscapes[b].empty();
    return plain;
}();

// The character that the numeric reference `digits` (after "&#") names, or 0 when the
// digits are malformed or name no character XML allows.
char32_t characterReference(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8)
        return 0;
    std::uint32_t value = 0;
    if (parseUInt32(digits, base, value) != NumberStatus::ok)
        return 0;
    return isXmlChar(value) ? value : 0;
}

}  // namespace

TextPosition positionOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    std::size_t lineStart = before.rfind('\n');
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    TextPosition position;
    position.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    position.column = 1 + static_cast<std::size_t>(std::count_if(
                              before.begin() + static_cast<std::ptrdiff_t>(lineStart), before.end(),
                              [](char c) { return (c & 0xC0) != 0x80; }));
    return position;
}

std::string_view normaliseSpace(std::string_view raw, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            ++i;
        out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    }
    return out;
}

bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isXmlName(std::string_view name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c;
        std::size_t length = decodeUtf8(name, i, c);
        if (length == 0 || !(i == 0 ? isNameStartChar(c) : isNameChar(c)))
            return false;
        i += length;
    }
    return true;
}

// The length of the two-byte UTF-8 sequence at text[i] (every such character is one XML
// allows), or 0 when there is none there. Cyrillic text is made of them.
std::size_t twoByteSequence(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size())
        return 0;
    auto lead = static_cast<std::uint8_t>(text[i]), next = static_cast<std::uint8_t>(text[i + 1]);
    return lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80 ? 2 : 0;
}

TextSurvey surveyText(std::string_view text) {
    // Where text is not plain ASCII, it is taken a character at a time for a stretch, so that
    // words of Cyrillic letters with blanks between do not stop the wide steps at every letter.
    constexpr std::size_t kMixedStretch = 64;
    TextSurvey survey;
    std::size_t i = 0;
    while ((i = skipPlainText(text, i, survey.markup)) < text.size()) {
        for (std::size_t stop = std::min(text.size(), i + kMixedStretch); i < stop;) {
            auto byte = static_cast<std::uint8_t>(text[i]);
            if (byte >= 0x20 && byte < 0x80) {
                survey.markup.tallyByte(text, i);
                ++i;
                continue;
            }
            if (std::size_t length = twoByteSequence(text, i)) {
                i += length;
                continue;
            }
            char32_t c;
            std::size_t length = decodeUtf8(text, i, c);
            if (length == 0) {
                survey.fault = {i, true, 0};
                return survey;
            }
            if (!isXmlChar(c)) {
                survey.fault = {i, false, c};
                return survey;
            }
            i += length;
        }
    }
    return survey;
}

// True when none of the eight bytes of `word` needs escaping: none is below 0x20 or above
// 0x7F, and none is & < > " or '.
inline bool isPlainWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
    auto hasZeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x; };
    std::uint64_t flags = word | ((word - kOnes * 0x20) & ~word) |
                          hasZeroByte(word ^ (kOnes * '&')) | hasZeroByte(word ^ (kOnes * '<')) |
                          hasZeroByte(word ^ (kOnes * '>')) | hasZeroByte(word ^ (kOnes * '"')) |
                          hasZeroByte(word ^ (kOnes * '\''));
    return (flags & kHighBits) == 0;
}

std::uint64_t loadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

char* writeAttributeValue(std::string_view value, char* out) {
    const char* p = value.data();
    const char* end = p + value.size();
    // Most values need no escaping: check them eight bytes at a time (the last eight may
    // overlap the ones before) and copy them whole.
    if (value.size() >= 8 && value.size() <= 16) {
        std::uint64_t first = loadWord(p), last = loadWord(end - 8);
        if (isPlainWord(first) && isPlainWord(last)) {
            std::memcpy(out, &first, 8);
            std::memcpy(out + value.size() - 8, &last, 8);
            return out + value.size();
        }
    } else if (value.size() > 16) {
        const char* plainEnd = p;
        while (plainEnd + 8 <= end && isPlainWord(loadWord(plainEnd)))
            plainEnd += 8;
        if (plainEnd == end || (plainEnd + 8 > end && isPlainWord(loadWord(end - 8)))) {
            return std::copy(p, end, out);
        }
        out = std::copy(p, plainEnd, out);
        p = plainEnd;
    }
    while (p < end) {
        auto byte = static_cast<std::uint8_t>(*p);
        if (kPlainBytes[byte]) {
            *out++ = *p++;
            continue;
        }
        if (byte < 0x80 && !kEscapes[byte].empty()) {
            std::string_view escape = kEscapes[byte];
            out = std::copy(escape.begin(), escape.end(), out);
            ++p;
            continue;
        }
        char32_t c = byte;
        std::size_t length =
            byte < 0x80 ? 1 : decodeUtf8(value, static_cast<std::size_t>(p - value.data()), c);
        if (length == 0 || !isXmlChar(c)) {
            out = std::copy_n("\xEF\xBF\xBD", 3, out);  // U+FFFD
            p += std::max<std::size_t>(length, 1);
        } else {
            out = std::copy_n(p, length, out);
            p += length;
        }
    }
    return out;
}

std::string quoteForMessage(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string_view shown = utf8Prefix(text, kMaxShown);
    return "\"" + std::string(shown) + (shown.size() < text.size() ? "...\"" : "\"");
}

std::string resolveReferences(std::string_view raw, std::string& out) {
    out.clear();
    if (raw.find('<') != std::string_view::npos)
        return "a \"<\", which XML allows in a value only as &lt;";
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos)
            amp = raw.size();
        out.append(raw.data() + i, amp - i);
        if (amp == raw.size())
            break;
        std::size_t semicolon = raw.find(';', amp);
        if (semicolon == std::string_view::npos) {
            return "a \"&\" that begins no reference (write a literal \"&\" as &amp;)";
        }
        std::string_view reference = raw.substr(amp, semicolon + 1 - amp);
        std::string_view name = reference.substr(1, reference.size() - 2);
        if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (!name.empty() && name[0] == '#') {
            char32_t c = characterReference(name.substr(1));
            if (c == 0) {
                return "the character reference " + quoteForMessage(reference) +
                       ", which names no character XML allows";
            }
            appendUtf8(c, out);
        } else {
            return "the entity reference " + quoteForMessage(reference) +
                   ", which is not defined (only &amp; &lt; &gt; &quot; &apos; and character "
                   "references are)";
        }
        i = semicolon + 1;
    }
    return {};
}

}  // namespace table
