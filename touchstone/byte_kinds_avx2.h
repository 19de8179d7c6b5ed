#ifndef ZCHART_TOUCHSTONE_BYTE_KINDS_AVX2_H
#define ZCHART_TOUCHSTONE_BYTE_KINDS_AVX2_H

#include "touchstone/byte_kinds.h"

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The AVX2 sorting inline, for callers built for AVX2 themselves.
#define ZCHART_AVX2 __attribute__((target("avx2")))

namespace zchart::touchstone::avx2 {

// Thirty-two bytes `c`. Not const, so that the compiler cannot make them
// anew at each call, spreading a byte into a register for each of them,
// but takes each from memory where a comparison uses it.
template <char c>
alignas(32) std::array<char, 32> repeatedBytes = [] {
  std::array<char, 32> bytes{};
  bytes.fill(c);
  return bytes;
}();

template <char c>
ZCHART_AVX2 inline __m256i bytesOf() {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(repeatedBytes<c>.data()));
}

// Bit i for each byte i of `test` that is all ones.
ZCHART_AVX2 inline std::uint64_t bitsOf(__m256i test) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(test));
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
alignas(32) inline constexpr char kByLowHalf[32] = {
    kDigit | kSpace, kDigit, kDigit, kDigit, kDigit, kDigit | kExponent, kDigit, kDigit, kDigit,
    kDigit | kTabToFormFeed, 0, kSign | kTabToFormFeed, kTabToFormFeed, kSign, kPoint, 0,
    kDigit | kSpace, kDigit, kDigit, kDigit, kDigit, kDigit | kExponent, kDigit, kDigit, kDigit,
    kDigit | kTabToFormFeed, 0, kSign | kTabToFormFeed, kTabToFormFeed, kSign, kPoint, 0};
alignas(32) inline constexpr char kByHighHalf[32] = {
    kTabToFormFeed, 0, kPoint | kSign | kSpace, kDigit, kExponent, 0, kExponent, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kTabToFormFeed, 0, kPoint | kSign | kSpace, kDigit, kExponent, 0, kExponent, 0, 0, 0, 0, 0, 0, 0, 0, 0};

ZCHART_AVX2 inline __m256i loaded(const char* table) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table));
}

// Bit i for each byte i of `bits` whose bit `bit` is set.
template <int bit>
ZCHART_AVX2 inline std::uint64_t bitsAt(__m256i bits) {
  return bitsOf(bit == 7 ? bits : _mm256_slli_epi16(bits, 7 - bit));
}

// The kind bits of the thirty-two bytes at `bytes`.
ZCHART_AVX2 inline __m256i kindBits(const char* bytes) {
  const __m256i lowHalf = bytesOf<0x0F>();
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  // A byte from 0x80 on looks up no bits by its high half.
  return _mm256_and_si256(_mm256_shuffle_epi8(loaded(kByLowHalf), _mm256_and_si256(v, lowHalf)),
                          _mm256_shuffle_epi8(loaded(kByHighHalf), _mm256_and_si256(_mm256_srli_epi16(v, 4), lowHalf)));
}

// Bit i for each byte i of `low` and bit 32 + i for each of `high` whose bit
// `bit` is set.
template <int bit>
ZCHART_AVX2 inline std::uint64_t bitsAt(__m256i low, __m256i high) {
  return bitsAt<bit>(low) | bitsAt<bit>(high) << 32;
}

// All ones in the first 64 bytes, none in the next 64: loaded from 64 - n
// on, all ones in the first n bytes.
alignas(64) inline constexpr std::array<char, 128> kFirstBytes = [] {
  std::array<char, 128> bytes{};
  for (std::size_t i = 0; i < 64; ++i) bytes[i] = static_cast<char>(0xFF);
  return bytes;
}();

// The kind bits of `kinds` in the bytes below `count` and a space's in the
// others: bytes past a short count are blanks.
ZCHART_AVX2 inline __m256i keptKinds(__m256i kinds, std::size_t count) {
  const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirstBytes.data() + 64 - count));
  return _mm256_blendv_epi8(bytesOf<kSpace>(), kinds, kept);
}

// The kinds of thirty-two bytes, as byteKindsAvx2 gives them.
ZCHART_AVX2 inline ByteKinds kindsOf(__m256i bits) {
  return ByteKinds{bitsAt<7>(bits), bitsAt<6>(bits), bitsAt<5>(bits), bitsAt<4>(bits),
                   bitsOf(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256()))};
}

// What byteKindsAvx2 gives: the thirty-two bytes after the first only
// where `count` reaches them.
ZCHART_AVX2 inline ByteKinds sortedKinds(const char* bytes, std::size_t count) {
  // Each half loaded only where the count reaches it, so that no load
  // goes further than kByteKindsReadPast past the count.
  if (count <= 32) return kindsOf(count == 0 ? bytesOf<kSpace>() : keptKinds(kindBits(bytes), count));
  const __m256i low = kindBits(bytes);
  const __m256i high = count == 64 ? kindBits(bytes + 32) : keptKinds(kindBits(bytes + 32), count - 32);
  // A byte of no kind, in either half, is all that `others` must show.
  return ByteKinds{bitsAt<7>(low, high), bitsAt<6>(low, high), bitsAt<5>(low, high), bitsAt<4>(low, high),
                   bitsOf(_mm256_cmpeq_epi8(_mm256_min_epu8(low, high), _mm256_setzero_si256()))};
}

// All ones in each byte of `v` from `first` to `last`: those bytes moved to
// the lowest signed ones, one addition and one comparison.
template <char first, char last>
ZCHART_AVX2 inline __m256i bytesBetween(__m256i v) {
  return _mm256_cmpgt_epi8(bytesOf<static_cast<char>(0x80 + (last - first) + 1)>(),
                           _mm256_add_epi8(v, bytesOf<static_cast<char>(0x80 - first)>()));
}

// The blanks of the thirty-two bytes at `bytes`, which hold no LF, and
// those that are blanks or bytes of numbers: all ones in each.
struct WordBits {
  __m256i blanks;
  __m256i known;
};

ZCHART_AVX2 inline WordBits wordBits(const char* bytes) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  // With no LF among them, the blanks are the spaces and the bytes from
  // tab to FF.
  const __m256i blank = _mm256_or_si256(_mm256_cmpeq_epi8(v, bytesOf<' '>()), bytesBetween<'\t', '\f'>(v));
  const __m256i ofNumbers =
      _mm256_or_si256(bytesBetween<'+', '9'>(v), _mm256_cmpeq_epi8(_mm256_or_si256(v, bytesOf<0x20>()), bytesOf<'e'>()));
  return WordBits{blank, _mm256_or_si256(blank, ofNumbers)};
}

// What wordBytesAvx2 gives: the thirty-two bytes after the first only
// where `count` reaches them.
ZCHART_AVX2 inline WordBytes sortedWordBytes(const char* bytes, std::size_t count) {
  // Each half loaded only where the count reaches it, so that no load
  // goes further than kByteKindsReadPast past the count.
  if (count == 0) return WordBytes{};
  const WordBits low = wordBits(bytes);
  std::uint64_t blanks = bitsOf(low.blanks);
  std::uint64_t known = bitsOf(low.known);
  if (count > 32) {
    const WordBits high = wordBits(bytes + 32);
    blanks |= bitsOf(high.blanks) << 32;
    known |= bitsOf(high.known) << 32;
  }
  if (count == 64) return WordBytes{~blanks, ~known};
  // Bytes from `count` on are blanks.
  const std::uint64_t kept = (std::uint64_t{1} << count) - 1;
  return WordBytes{~blanks & kept, ~known & kept};
}

}  // namespace zchart::touchstone::avx2

#endif

#endif
