#include "touchstone/byte_kinds_avx2.h"

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)

namespace zchart::touchstone {

using avx2::bitsOf;
using avx2::bytesOf;

namespace {

// All ones in each byte of `v` from `first` to `last`: those bytes moved to
// the lowest signed ones, one addition and one comparison.
template <char first, char last>
ZCHART_AVX2 __m256i bytesBetween(__m256i v) {
  return _mm256_cmpgt_epi8(bytesOf<static_cast<char>(0x80 + (last - first) + 1)>(),
                           _mm256_add_epi8(v, bytesOf<static_cast<char>(0x80 - first)>()));
}

}  // namespace

const bool kMachineHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}();

ZCHART_AVX2 ByteKinds byteKindsAvx2(const char* bytes, std::size_t count) { return avx2::sortedKinds(bytes, count); }

ZCHART_AVX2 WordBytes wordBytesAvx2(const char* bytes, std::size_t count) {
  std::uint64_t blanks = 0;
  std::uint64_t known = 0;
  for (std::size_t at = 0; at < count; at += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    // With no LF among them, the blanks are the spaces and the bytes from
    // tab to FF.
    const __m256i blank = _mm256_or_si256(_mm256_cmpeq_epi8(v, bytesOf<' '>()), bytesBetween<'\t', '\f'>(v));
    const __m256i ofNumbers = _mm256_or_si256(bytesBetween<'+', '9'>(v),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(v, bytesOf<0x20>()), bytesOf<'e'>()));
    blanks |= bitsOf(blank) << at;
    known |= bitsOf(_mm256_or_si256(blank, ofNumbers)) << at;
  }
  // Bytes from `count` on are blanks.
  const std::uint64_t kept = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return WordBytes{~blanks & kept, ~known & kept};
}

}  // namespace zchart::touchstone

#endif
