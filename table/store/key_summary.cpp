#include <cstddef>
#include <cstring>

#include "store/key_prefix.h"
#include "text_words.h"

namespace table {
namespace {

constexpr std::size_t kTextBytes = 15;  // the sixteenth says whether the text fits
constexpr unsigned char kLongText = 0xFF;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// One step of the encoding: the codes for the byte at `at` (and the one after it, when the
// two are a Cyrillic letter), and how many bytes they stand for. Codes in order of the bytes
// they stand for:
//   00-7F            ASCII, as it is
//   80 b             a byte 80-CF, or D0 not starting a letter and followed by ASCII or
//                    nothing (b = D0), or D0 and a byte 80-8F (80 D0 b)
//   81-B0            D0 90 to D0 BF: А to п
//   B1 D0, B1 D1     D0 followed by a byte C0-FF; D1 followed by ASCII or nothing
//   B2-C1            D1 80 to D1 8F: р to я
//   C2 b, C2 C0      D1 and a byte 90-BF; D1 followed by a byte C0-FF
//   C3-F0            a byte D2-FF
// Wherever two texts first differ, their codes first differ in the same direction, and a
// text's codes begin with those of any text it begins with.
struct Step {
    unsigned char codes[3];
    std::size_t count;
    std::size_t consumed;
};

Step encode(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    int next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : -1;
    auto code = [](int value) { return static_cast<unsigned char>(value); };
    if (byte < 0xD0)
        return {{0x80, byte, 0}, 2, 1};
    if (byte > 0xD1)
        return {{code(0xC3 + byte - 0xD2), 0, 0}, 1, 1};
    if (byte == 0xD0) {
        if (next >= 0x90 && next <= 0xBF)
            return {{code(0x81 + next - 0x90), 0, 0}, 1, 2};
        if (next >= 0x80 && next <= 0x8F)
            return {{0x80, 0xD0, code(next)}, 3, 2};
        if (next >= 0xC0)
            return {{0xB1, 0xD0, 0}, 2, 1};
        return {{0x80, 0xD0, 0}, 2, 1};
    }
    if (next >= 0x80 && next <= 0x8F)
        return {{code(0xB2 + next - 0x80), 0, 0}, 1, 2};
    if (next >= 0x90 && next <= 0xBF)
        return {{0xC2, code(next), 0}, 2, 2};
    if (next >= 0xC0)
        return {{0xC2, 0xC0, 0}, 2, 1};
    return {{0xB1, 0xD1, 0}, 2, 1};
}

// The sixteen bytes of a summary as the two words that order as they do.
KeyPrefix prefixOf(const unsigned char* bytes) {
    const auto* at = reinterpret_cast<const char*>(bytes);
    return {bigEndianAt(at), bigEndianAt(at + 8)};
}

}  // namespace

KeyPrefix summariseText(std::string_view text) {
    unsigned char out[16 + 2] = {};
    if (text.size() > kTextBytes &&
        ((bigEndianAt(text.data()) | bigEndianAt(text.data() + 8)) & kHighBits) == 0) {
        // Sixteen ASCII bytes or more: the common case of a Latin name, in one copy.
        std::memcpy(out, text.data(), kTextBytes);
        out[kTextBytes] = kLongText;
        return prefixOf(out);
    }
    std::size_t written = 0;
    std::size_t at = 0;
    bool fits = true;
    while (at < text.size()) {
        if (written == kTextBytes) {
            fits = false;
            break;
        }
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out[written++] = byte;
            ++at;
            continue;
        }
        // The letters А to я, nearly all the rest of a name, take one code each: the
        // codes encode() gives them, without its other cases.
        auto next = static_cast<unsigned char>(at + 1 < text.size() ? text[at + 1] : 0);
        if (byte == 0xD0 && next >= 0x90 && next <= 0xBF) {
            out[written++] = static_cast<unsigned char>(next - 0x0F);
            at += 2;
            continue;
        }
        if (byte == 0xD1 && next >= 0x80 && next <= 0x8F) {
            out[written++] = static_cast<unsigned char>(next + 0x32);
            at += 2;
            continue;
        }
        Step step = encode(text, at);
        // A step's unused codes are zero, so all three are copied: a copy of a fixed size is
        // a move, and one of step.count bytes a call. `out` has room for them past the
        // fifteenth code, where the summary's last byte then overwrites them.
        std::memcpy(out + written, step.codes, sizeof step.codes);
        if (written + step.count > kTextBytes) {
            written = kTextBytes;
            fits = false;
            break;
        }
        written += step.count;
        at += step.consumed;
    }
    out[kTextBytes] = fits ? static_cast<unsigned char>(written + 1) : kLongText;
    return prefixOf(out);
}

}  // namespace table
