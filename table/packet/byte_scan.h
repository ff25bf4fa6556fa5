#pragma once
// Wide scans over the text of a table file, for the passes that look at every byte of it: in
// the reader, surveying the whole text, counting the row marks before the records are
// reserved, finding the markup whose content the reader checks itself, and finding the end of
// each row's values; in the writer, copying the values that need no escaping. Sixteen bytes
// are looked at in one step with SSE2, which every x86-64 processor has; each step has a
// scalar path beside it, the one builds without the reader's or the writer's steps take
// (CONTACTS_WITHOUT_READER_SIMD, CONTACTS_WITHOUT_WRITER_SIMD, both CONTACTS_WITHOUT_SIMD), so
// that their tests check it. No other file of the reader or the writer holds an SSE2 step.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#if !defined(CONTACTS_WITHOUT_READER_SIMD)
#define CONTACTS_SSE2_STEPS 1
#endif
#if !defined(CONTACTS_WITHOUT_WRITER_SIMD)
#define CONTACTS_SSE2_WRITER_STEPS 1
#endif
#endif

namespace table {

// How many times `byte` occurs in `text`.
std::size_t countByte(std::string_view text, char byte);

// The offset, from `from` on, of the first "<" followed by "!" or "?" (a comment, CDATA
// section, document type declaration or processing instruction), or npos when there is none.
std::size_t findDeclarationMark(std::string_view text, std::size_t from);

// The "<" a survey of text has counted, and where the first two declaration marks it met
// stand, npos for those it has not met.
struct MarkupTally {
    std::size_t lessThans = 0;
    std::array<std::size_t, 2> marks = {std::string_view::npos, std::string_view::npos};

    // Notes a declaration mark at `at`, while there is room for one.
    void noteMark(std::size_t at) {
        for (std::size_t& mark : marks) {
            if (mark == std::string_view::npos) {
                mark = at;
                return;
            }
        }
    }
    // Counts the "<" at text[at] and notes it when it begins a declaration mark.
    void tallyByte(std::string_view text, std::size_t at) {
        if (text[at] != '<')
            return;
        ++lessThans;
        if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?'))
            noteMark(at);
    }
};

// The first offset from `from` on that may hold anything but plain text — ASCII other than
// control characters (tab, line feed and carriage return are plain) and, in wide steps,
// two-byte UTF-8 sequences (U+0080 to U+07FF, all of which XML allows) — or text.size(); the
// "<" and marks before it go into `tally`. An offset returned stands at the start of a
// character. Most of a table file is such text, Latin and Cyrillic.
std::size_t skipPlainText(std::string_view text, std::size_t from, MarkupTally& tally);

// What the bytes of an attribute value hold, a bit a byte, bit i for the byte i places on:
// the quote that may close the value, bytes that may be raw white space, "&" or "<" (every byte
// below 0x20 is taken for one, since the text holds no other control character), and bytes
// from 0x80.
struct ValueBytes {
    std::uint64_t quotes, special, high;
};

#if defined(CONTACTS_SSE2_STEPS)
namespace sse2 {
inline ValueBytes classifySixteen(const char* p, __m128i quotes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i special =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'))));
    return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes))),
            static_cast<unsigned>(_mm_movemask_epi8(special)),
            static_cast<unsigned>(_mm_movemask_epi8(bytes))};
}
}  // namespace sse2
#endif

// The ValueBytes of the `N` bytes at `p` (32 or 64), closed by `quote`. Inline: the row
// scanner takes one or two for each of a file's values.
template <std::size_t N>
inline ValueBytes classifyValueBytes(const char* p, char quote) {
    static_assert(N == 32 || N == 64);
    ValueBytes all{0, 0, 0};
#if defined(CONTACTS_SSE2_STEPS)
    const __m128i quotes = _mm_set1_epi8(quote);
    for (std::size_t block = 0; block < N / 16; ++block) {
        ValueBytes some = sse2::classifySixteen(p + 16 * block, quotes);
        all.quotes |= some.quotes << (16 * block);
        all.special |= some.special << (16 * block);
        all.high |= some.high << (16 * block);
    }
#else
    for (std::size_t i = 0; i < N; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        all.quotes |= c == static_cast<unsigned char>(quote) ? bit : 0;
        all.special |= c < 0x20 || c == '&' || c == '<' ? bit : 0;
        all.high |= c >= 0x80 ? bit : 0;
    }
#endif
    return all;
}

#if defined(CONTACTS_SSE2_WRITER_STEPS)
namespace sse2 {
// What the sixteen bytes of `bytes` are, bit i for byte i: a lead byte of a two-byte UTF-8
// sequence (0xC2 to 0xDF), a continuation byte, or any other byte that cannot be copied as it
// is (a control character, & < > " ', a byte of a longer sequence or an overlong lead).
struct ByteClasses {
    unsigned leads, continuations, others;
};
[[gnu::always_inline]] inline ByteClasses classifyForCopy(__m128i bytes) {
    auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Signed: ASCII is 0 to 127, a continuation byte -128 to -65, a lead 0xC2 to 0xDF -62 to -33.
    const __m128i ascii = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1));
    const __m128i control = _mm_and_si128(ascii, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(equal('&'), equal('<')), equal('>')),
                     _mm_or_si128(equal('"'), equal('\'')));
    const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const __m128i copied = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(control, special), ascii),
                                        _mm_or_si128(continuation, lead));
    return {static_cast<unsigned>(_mm_movemask_epi8(lead)),
            static_cast<unsigned>(_mm_movemask_epi8(continuation)),
            ~static_cast<unsigned>(_mm_movemask_epi8(copied)) & 0xFFFF};
}

template <class Word>
Word loadWord(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
template <class Word>
void storeWord(char* p, Word word) {
    std::memcpy(p, &word, sizeof word);
}
}  // namespace sse2
#endif

// Copies `value` to `out` and returns the end of the copy when it needs no escaping: ASCII
// text without markup characters and two-byte UTF-8 sequences (Latin and Cyrillic letters, all
// of which XML allows), the common case of a contact. Returns nullptr for anything else and
// for values longer than 64 bytes, having written at most the value's size at `out`; the
// scalar path always returns nullptr, leaving every value to the escaping writer. Inline: the
// writer takes one for each value it writes. REQUIRES: room for the value at `out`.
inline char* copyPlainValue(std::string_view value, char* out) {
#if defined(CONTACTS_SSE2_WRITER_STEPS)
    using namespace sse2;
    const std::size_t size = value.size();
    const char* text = value.data();
    // Bit i of each for byte i of the value.
    std::uint64_t leads = 0, continuations = 0, others = 0;
    // Notes the classes of sixteen bytes whose bit j stands for the value's byte j + at.
    auto note = [&](ByteClasses classes, std::size_t at) {
        leads |= std::uint64_t{classes.leads} << at;
        continuations |= std::uint64_t{classes.continuations} << at;
        others |= std::uint64_t{classes.others} << at;
    };
    // The value's first and last words (which overlap where it is shorter than two), copied
    // and classified where they stand; nothing outside the value is read or written.
    auto copyEnds = [&](auto word) {
        using Word = decltype(word);
        constexpr unsigned kBytes = sizeof(Word);
        const auto first = loadWord<Word>(text), last = loadWord<Word>(text + size - kBytes);
        storeWord(out, first);
        storeWord(out + size - kBytes, last);
        ByteClasses classes = classifyForCopy(
            kBytes == 8
                ? _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first))
                : _mm_cvtsi64_si128(static_cast<long long>(first | std::uint64_t{last} << 32)));
        constexpr unsigned kMask = (1u << kBytes) - 1;
        for (unsigned* bits : {&classes.leads, &classes.continuations, &classes.others})
            *bits = (*bits & kMask) | (*bits >> kBytes & kMask) << (size - kBytes);
        note(classes, 0);
    };
    if (size >= 8 && size <= 16) {
        copyEnds(std::uint64_t{});
    } else if (size >= 4 && size < 8) {
        copyEnds(std::uint32_t{});
    } else if (size > 16 && size <= 64) {
        for (std::size_t at = 0;; at += 16) {
            at = std::min(at, size - 16);  // the last sixteen overlap those before
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
            note(classifyForCopy(bytes), at);
            if (at + 16 >= size)
                break;
        }
    } else {
        return nullptr;
    }
    // Every lead followed by one continuation, and every continuation led.
    if (others != 0 || continuations != leads << 1)
        return nullptr;
    return out + size;
#else
    (void)value;
    (void)out;
    return nullptr;
#endif
}

}  // namespace table
