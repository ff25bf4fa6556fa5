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
    // Room for every character to be of the alphabet; cut to what was written at the end.
    bytes.resize(text.size() / 4 * 3 + 2);
    char* out = bytes.data();
    const char* at = text.data();
    const char* const end = at + text.size();
    // Whole groups of four characters of the alphabet, the form of nearly every value, a
    // group a step; the first group with a space, padding or anything else ends the run.
    for (; end - at >= 4; at += 4) {
        const int first = kValues[static_cast<unsigned char>(at[0])];
        const int second = kValues[static_cast<unsigned char>(at[1])];
        const int third = kValues[static_cast<unsigned char>(at[2])];
        const int fourth = kValues[static_cast<unsigned char>(at[3])];
        if ((first | second | third | fourth) < 0)
            break;
        const auto group =
            static_cast<std::uint32_t>(first << 18 | second << 12 | third << 6 | fourth);
        *out++ = static_cast<char>(group >> 16);
        *out++ = static_cast<char>(group >> 8);
        *out++ = static_cast<char>(group);
    }
    std::uint32_t group = 0;
    int inGroup = 0, padding = 0;
    auto finish = [&](bool valid) {
        bytes.resize(valid ? static_cast<std::size_t>(out - bytes.data()) : 0);
        return valid;
    };
    for (; at < end; ++at) {
        const char c = *at;
        if (isXmlSpace(c))
            continue;
        if (c == '=') {
            // Padding only completes the last group, after at least two characters of it.
            if (inGroup + padding < 2 || ++padding > 2)
                return finish(false);
            continue;
        }
        const std::int8_t value = kValues[static_cast<unsigned char>(c)];
        if (value == kNotBase64 || padding > 0)
            return finish(false);
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++inGroup == 4) {
            *out++ = static_cast<char>(group >> 16);
            *out++ = static_cast<char>(group >> 8);
            *out++ = static_cast<char>(group);
            group = 0;
            inGroup = 0;
        }
    }
    if (inGroup == 0)
        return finish(padding == 0);
    if (inGroup + padding != 4)
        return finish(false);
    // Two characters make one byte and leave four bits, three make two and leave two.
    const int spareBits = inGroup == 2 ? 4 : 2;
    if ((group & ((1u << spareBits) - 1)) != 0)
        return finish(false);
    group >>= spareBits;
    if (inGroup == 3)
        *out++ = static_cast<char>(group >> 8);
    *out++ = static_cast<char>(group);
    return finish(true);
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
