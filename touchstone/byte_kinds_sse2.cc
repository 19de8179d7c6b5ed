#include "touchstone/byte_kinds.h"

#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)

#include <emmintrin.h>

namespace zchart::touchstone {

namespace {

__m128i bytesOf(char c) { return _mm_set1_epi8(c); }

// Bit i for each byte i of `test` that is all ones.
std::uint64_t bitsOf(__m128i test) { return static_cast<std::uint32_t>(_mm_movemask_epi8(test)); }

// All ones in each byte of `v` from `first` to `last`: those bytes moved to
// the lowest signed ones, one addition and one comparison.
template <char first, char last>
__m128i bytesBetween(__m128i v) {
  return _mm_cmplt_epi8(_mm_add_epi8(v, bytesOf(static_cast<char>(0x80 - first))),
                        bytesOf(static_cast<char>(0x80 + (last - first) + 1)));
}

}  // namespace

ByteKinds byteKindsSse2(const char* bytes, std::size_t count) {
  ByteKinds kinds;
  std::uint64_t known = 0;
  for (std::size_t at = 0; at < count; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i digits = bytesBetween<'0', '9'>(v);
    const __m128i points = _mm_cmpeq_epi8(v, bytesOf('.'));
    const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(v, bytesOf('+')), _mm_cmpeq_epi8(v, bytesOf('-')));
    const __m128i exponents = _mm_cmpeq_epi8(_mm_or_si128(v, bytesOf(0x20)), bytesOf('e'));
    const __m128i blanks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, bytesOf(' ')), _mm_cmpeq_epi8(v, bytesOf('\t'))),
        bytesBetween<'\v', '\f'>(v));
    const __m128i any =
        _mm_or_si128(_mm_or_si128(digits, points), _mm_or_si128(_mm_or_si128(signs, exponents), blanks));
    kinds.digits |= bitsOf(digits) << at;
    kinds.points |= bitsOf(points) << at;
    kinds.signs |= bitsOf(signs) << at;
    kinds.exponents |= bitsOf(exponents) << at;
    known |= bitsOf(any) << at;
  }
  // Bytes from `count` on are blanks.
  const std::uint64_t kept = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  kinds.digits &= kept;
  kinds.points &= kept;
  kinds.signs &= kept;
  kinds.exponents &= kept;
  kinds.others = ~known & kept;
  return kinds;
}

WordBytes wordBytesSse2(const char* bytes, std::size_t count) {
  std::uint64_t blanks = 0;
  std::uint64_t known = 0;
  for (std::size_t at = 0; at < count; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    // With no LF among them, the blanks are the spaces and the bytes from
    // tab to FF.
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, bytesOf(' ')), bytesBetween<'\t', '\f'>(v));
    const __m128i ofNumbers =
        _mm_or_si128(bytesBetween<'+', '9'>(v), _mm_cmpeq_epi8(_mm_or_si128(v, bytesOf(0x20)), bytesOf('e')));
    blanks |= bitsOf(blank) << at;
    known |= bitsOf(_mm_or_si128(blank, ofNumbers)) << at;
  }
  // Bytes from `count` on are blanks.
  const std::uint64_t kept = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return WordBytes{~blanks & kept, ~known & kept};
}

}  // namespace zchart::touchstone

#endif
