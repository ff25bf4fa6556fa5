/*
 * Converts between bytes and base64 text. Reading looks each character up in a reverse table built
 * at compile time from the same alphabet that writing uses, so the two directions cannot disagree.
 * Both gather 24 bits at a time in an integer and treat a short last group separately.
 */
#include "store/base64_codec.h"

#include <array>
#include <cstdint>

#include "text/ascii.h"

namespace table::base64_codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kNotBase64 = -1;
constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(kNotBase64);
    // Stops at 64 because the literal also ends in a NUL, which has to stay marked as not base64.
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

}  // namespace

bool decode(std::string_view text, std::string& bytes) {
    // On failure `bytes` may keep the groups decoded so far, so callers go by the result alone.
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int inGroup = 0, padding = 0;
    for (char c : text) {
        if (isXmlSpace(c))
            continue;
        if (c == '=') {
            // Padding only completes the last group, after at least two characters of it.
            if (inGroup + padding < 2 || ++padding > 2)
                return false;
            continue;
        }
        const std::int8_t value = kValues[static_cast<unsigned char>(c)];
        // Once padding has begun, only white space and a second "=" may follow.
        if (value == kNotBase64 || padding > 0)
            return false;
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++inGroup == 4) {
            bytes.push_back(static_cast<char>(group >> 16));
            bytes.push_back(static_cast<char>(group >> 8));
            bytes.push_back(static_cast<char>(group));
            group = 0;
            inGroup = 0;
        }
    }
    if (inGroup == 0)
        return padding == 0;
    if (inGroup + padding != 4)
        return false;
    // Two characters make one byte and leave four bits, three make two and leave two.
    const int spareBits = inGroup == 2 ? 4 : 2;
    // "TQ==" gathers 19 and 16 into 1232, whose low four bits are zero, and 1232 >> 4 is 77, "M".
    // "TR==" leaves a one among those bits and is refused.
    if ((group & ((1u << spareBits) - 1)) != 0)
        return false;
    group >>= spareBits;
    if (inGroup == 3)
        bytes.push_back(static_cast<char>(group >> 8));
    bytes.push_back(static_cast<char>(group));
    return true;
}

char* encode(std::string_view bytes, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = kAlphabet[group >> 6 & 63];
        *out++ = kAlphabet[group & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // The absent bytes count as zero, which gives the zero spare bits that decode insists on.
        std::uint32_t group = std::uint32_t{p[i]} << 16;
        if (left == 2)
            group |= std::uint32_t{p[i + 1]} << 8;
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = left == 2 ? kAlphabet[group >> 6 & 63] : '=';
        *out++ = '=';
    }
    return out;
}

}  // namespace table::base64_codec
