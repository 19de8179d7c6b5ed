#include "touchstone/byte_kinds.h"

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)

#include <immintrin.h>

#include <array>

namespace zchart::touchstone {

// Thirty-two bytes `c`. Not const, so that the compiler cannot make them
// anew at each call, spreading a byte into a register for each of them,
// but takes each from memory where a comparison uses it.
template <char c>
alignas(32) std::array<char, 32> repeatedForAvx2 = [] {
  std::array<char, 32> bytes{};
  bytes.fill(c);
  return bytes;
}();

namespace {

#define ZCHART_AVX2 __attribute__((target("avx2")))

template <char c>
ZCHART_AVX2 __m256i bytesOf() {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(repeatedForAvx2<c>.data()));
}

// Bit i for each byte i of `test` that is all ones.
ZCHART_AVX2 std::uint64_t bitsOf(__m256i test) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(test)); }

// All ones in each byte of `v` from `first` to `last`: those bytes moved to
// the lowest signed ones, one addition and one comparison.
template <char first, char last>
ZCHART_AVX2 __m256i bytesBetween(__m256i v) {
  return _mm256_cmpgt_epi8(bytesOf<static_cast<char>(0x80 + (last - first) + 1)>(),
                           _mm256_add_epi8(v, bytesOf<static_cast<char>(0x80 - first)>()));
}

// A byte's kinds as bits, looked up by its low half and by its high half
// and joined: a digit's bit is the byte's top bit. The space and the bytes
// from tab to FF have a bit each, so that no other byte joins into one.
constexpr char kDigit = static_cast<char>(0x80);
constexpr char kPoint = 0x40;
constexpr char kSign = 0x20;
constexpr char kExponent = 0x10;
constexpr char kSpace = 0x02;
constexpr char kTabToFormFeed = 0x01;

// Each sixteen entries twice, for both lanes of a lookup.
alignas(32) constexpr char kByLowHalf[32] = {
    kDigit | kSpace, kDigit, kDigit, kDigit, kDigit, kDigit | kExponent, kDigit, kDigit, kDigit,
    kDigit | kTabToFormFeed, 0, kSign | kTabToFormFeed, kTabToFormFeed, kSign, kPoint, 0,
    kDigit | kSpace, kDigit, kDigit, kDigit, kDigit, kDigit | kExponent, kDigit, kDigit, kDigit,
    kDigit | kTabToFormFeed, 0, kSign | kTabToFormFeed, kTabToFormFeed, kSign, kPoint, 0};
alignas(32) constexpr char kByHighHalf[32] = {
    kTabToFormFeed, 0, kPoint | kSign | kSpace, kDigit, kExponent, 0, kExponent, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kTabToFormFeed, 0, kPoint | kSign | kSpace, kDigit, kExponent, 0, kExponent, 0, 0, 0, 0, 0, 0, 0, 0, 0};

ZCHART_AVX2 __m256i loaded(const char* table) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(table)); }

// Bit i for each byte i of `bits` whose bit `bit` is set.
template <int bit>
ZCHART_AVX2 std::uint64_t bitsAt(__m256i bits) {
  return bitsOf(bit == 7 ? bits : _mm256_slli_epi16(bits, 7 - bit));
}

}  // namespace

const bool kMachineHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

ZCHART_AVX2 ByteKinds byteKindsAvx2(const char* bytes, std::size_t count) {
  ByteKinds kinds;
  std::uint64_t unknown = 0;
  const __m256i lowHalf = bytesOf<0x0F>();
  for (std::size_t at = 0; at < count; at += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    // A byte from 0x80 on looks up no bits by its high half.
    const __m256i bits =
        _mm256_and_si256(_mm256_shuffle_epi8(loaded(kByLowHalf), _mm256_and_si256(v, lowHalf)),
                         _mm256_shuffle_epi8(loaded(kByHighHalf), _mm256_and_si256(_mm256_srli_epi16(v, 4), lowHalf)));
    kinds.digits |= bitsAt<7>(bits) << at;
    kinds.points |= bitsAt<6>(bits) << at;
    kinds.signs |= bitsAt<5>(bits) << at;
    kinds.exponents |= bitsAt<4>(bits) << at;
    unknown |= bitsOf(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256())) << at;
  }
  // Bytes from `count` on are blanks.
  const std::uint64_t kept = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  kinds.digits &= kept;
  kinds.points &= kept;
  kinds.signs &= kept;
  kinds.exponents &= kept;
  kinds.others = unknown & kept;
  return kinds;
}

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

#undef ZCHART_AVX2

}  // namespace zchart::touchstone

#endif
