#pragma once
// Wide scans over the text of a table file, for the passes that look at every byte of it:
// counting the row marks before the records are reserved, and finding the markup whose content
// the reader checks itself. Sixteen bytes are looked at in one step where the processor can.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the compiler can build code for AVX2 beside the code for the processors the build
// assumes, the wide scans take thirty-two bytes a step on processors that have it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(CONTACTS_WITHOUT_READER_SIMD) && \
    !defined(CONTACTS_WITHOUT_AVX2)
#define CONTACTS_AVX2_STEPS 1
#include <immintrin.h>
#endif

namespace table {

#if defined(CONTACTS_AVX2_STEPS)
// True when the processor has AVX2 (and POPCNT, which comes with it).
bool hasAvx2();

// A bit for each of the 32 bytes of `lanes`: its top bit.
[[gnu::target("avx2")]] inline std::uint32_t maskOf(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}
#endif

// How many times `byte` occurs in `text`.
std::size_t countByte(std::string_view text, char byte);

// The offset, from `from` on, of the first "<" followed by "!" or "?" (a comment, CDATA
// section, document type declaration or processing instruction), or npos when there is none.
std::size_t findDeclarationMark(std::string_view text, std::size_t from);

}  // namespace table
