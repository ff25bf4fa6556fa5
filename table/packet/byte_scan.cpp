#include "byte_scan.h"

#include <bit>

namespace table {
namespace {

bool isDeclarationMark(std::string_view text, std::size_t at) {
    return text[at] == '<' && at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?');
}

bool isPlainByte(unsigned char c) {
    return (c >= 0x20 && c < 0x80) || c == '\n' || c == '\t' || c == '\r';
}

#if defined(CONTACTS_SSE2_STEPS)
// The sum of the byte counts in the lanes of `lanes`.
std::size_t sumOfLanes(__m128i lanes) {
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

// skipPlainText's steps: returns the offset of the first block of sixteen that is not plain
// text, with `stopped` set, or of the last bytes, too few for a block; the "<" and marks before
// it go into `tally`.
std::size_t skipPlainBlocks(std::string_view text, std::size_t i, MarkupTally& tally,
                            bool& stopped) {
    const __m128i space = _mm_set1_epi8(0x20), minusOne = _mm_set1_epi8(-1);
    const __m128i lineFeed = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                  carriageReturn = _mm_set1_epi8('\r');
    // Signed: a lead byte 0xC2 to 0xDF is -62 to -33, a continuation byte -128 to -65.
    const __m128i leadFloor = _mm_set1_epi8(-63), leadCeiling = _mm_set1_epi8(-32),
                  continuationCeiling = _mm_set1_epi8(-64);
    const __m128i lessThan = _mm_set1_epi8('<'), bang = _mm_set1_epi8('!'),
                  question = _mm_set1_epi8('?'), zero = _mm_setzero_si128();
    // Each lane counts the "<" it sees in a byte, for at most 255 steps before the counts are
    // summed; a popcount would be a library call where the processor is not assumed to have one.
    __m128i lanes = zero;
    unsigned steps = 0;
    unsigned carry = 0;  // the block before ended with a lead byte
    // Each step also reads the sixteen bytes from i + 1, so that a "<" and the byte after it
    // are compared in the same lane.
    while (i + 17 <= text.size()) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
        __m128i control =
            _mm_and_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpgt_epi8(bytes, minusOne));
        __m128i allowed =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, tab)),
                         _mm_cmpeq_epi8(bytes, carriageReturn));
        auto bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(allowed, control)));
        auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        // Worked out whether or not there are high bytes: mixed text makes the test a guess.
        auto leads = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(bytes, leadFloor), _mm_cmplt_epi8(bytes, leadCeiling))));
        auto continuations =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, continuationCeiling)));
        bool pairsOnly =
            (leads | continuations) == high && (((leads << 1) | carry) & 0xFFFF) == continuations;
        if (bad != 0 || !pairsOnly) {
            stopped = true;
            break;
        }
        __m128i lessThans = _mm_cmpeq_epi8(bytes, lessThan);
        lanes = _mm_sub_epi8(lanes, lessThans);
        if (++steps == 255) {
            tally.lessThans += sumOfLanes(lanes);
            lanes = zero;
            steps = 0;
        }
        __m128i marks = _mm_and_si128(
            lessThans, _mm_or_si128(_mm_cmpeq_epi8(next, bang), _mm_cmpeq_epi8(next, question)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(marks)); mask != 0;
             mask &= mask - 1)
            tally.noteMark(i + static_cast<std::size_t>(std::countr_zero(mask)));
        carry = leads >> 15;
        i += 16;
    }
    tally.lessThans += sumOfLanes(lanes);
    return i - carry;
}
#endif

}  // namespace

std::size_t countByte(std::string_view text, char byte) {
    std::size_t count = 0, i = 0;
#if defined(CONTACTS_SSE2_STEPS)
    // Each lane counts its matches in a byte, for at most 255 steps before the counts are
    // summed.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (i + 16 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (std::size_t steps = 0; steps < 255 && i + 16 <= text.size(); ++steps, i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, wanted));
        }
        count += sumOfLanes(lanes);
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == byte ? 1 : 0;
    return count;
}

std::size_t findDeclarationMark(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(CONTACTS_SSE2_STEPS)
    // Each step reads the sixteen bytes from i and the sixteen from i + 1, so the mark and the
    // byte after it are compared in the same lane.
    const __m128i lessThan = _mm_set1_epi8('<'), bang = _mm_set1_epi8('!'),
                  question = _mm_set1_epi8('?');
    for (; i + 17 <= text.size(); i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
        __m128i marks =
            _mm_and_si128(_mm_cmpeq_epi8(bytes, lessThan),
                          _mm_or_si128(_mm_cmpeq_epi8(next, bang), _mm_cmpeq_epi8(next, question)));
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(marks)))
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; i < text.size(); ++i) {
        if (isDeclarationMark(text, i))
            return i;
    }
    return std::string_view::npos;
}

std::size_t skipPlainText(std::string_view text, std::size_t from, MarkupTally& tally) {
    std::size_t i = from;
#if defined(CONTACTS_SSE2_STEPS)
    bool stopped = false;
    i = skipPlainBlocks(text, i, tally, stopped);
    if (stopped)
        return i;
#endif
    for (; i < text.size() && isPlainByte(static_cast<unsigned char>(text[i])); ++i)
        tally.tallyByte(text, i);
    return i;
}

}  // namespace table
