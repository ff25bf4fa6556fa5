#include "byte_scan.h"

#include <bit>

#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_READER_SIMD)
#include <emmintrin.h>
#endif

namespace table {
namespace {

bool isDeclarationMark(std::string_view text, std::size_t at) {
    return text[at] == '<' && at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?');
}

}  // namespace

#if defined(CONTACTS_AVX2_STEPS)
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

std::size_t countByte(std::string_view text, char byte) {
    std::size_t count = 0, i = 0;
#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_READER_SIMD)
    // Each lane counts its matches in a byte, for at most 255 steps before the counts are
    // summed; a popcount would be a library call where the processor is not assumed to have one.
    const __m128i wanted = _mm_set1_epi8(byte), zero = _mm_setzero_si128();
    while (i + 16 <= text.size()) {
        __m128i lanes = zero;
        for (std::size_t steps = 0; steps < 255 && i + 16 <= text.size(); ++steps, i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, wanted));
        }
        __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == byte ? 1 : 0;
    return count;
}

std::size_t findDeclarationMark(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__) && !defined(CONTACTS_WITHOUT_READER_SIMD)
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

}  // namespace table
