#ifndef ZCHART_TOUCHSTONE_DECIMAL_NUMBER_H
#define ZCHART_TOUCHSTONE_DECIMAL_NUMBER_H

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace zchart::touchstone {

// The value of `text` when all of it is a decimal number: an optional sign,
// digits with at most one '.', an optional exponent. nullopt for anything
// else, including "inf", "nan", hexadecimal and values beyond double range.
std::optional<double> parseDecimalNumber(std::string_view text);

// A number at the front of `text` that the quickest exact reading takes:
// its value, as parseDecimalNumber gives it, and its length in bytes.
// nullopt when that reading cannot take it, though parseDecimalNumber may.
struct LeadingNumber {
  double value;
  std::size_t length;
};
std::optional<LeadingNumber> leadingNumber(std::string_view text);

// The end of the run of digits that begins at `at`.
const char* endOfDigits(const char* at, const char* end);

// Whether `text` is a whole decimal integer without sign; its value when it
// fits in an int.
std::optional<int> parseCount(std::string_view text);

// The reading of the usual word, inline in the loops that read lines of
// numbers: a call costs as much as the word's reading.
namespace detail {

constexpr std::uint64_t kExactMantissas = std::uint64_t{1} << 53;

// The value of eight digits' values (0 to 9 a byte), the first in the
// lowest byte: neighbours joined into 2, then 4, then 8 digits, each step
// one multiplication.
constexpr std::uint64_t digitValuesValue(std::uint64_t values) {
  std::uint64_t value = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FF;
  value = ((value * (1 + (std::uint64_t{100} << 16))) >> 16) & 0x0000FFFF0000FFFF;
  return (value * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

#if FLT_EVAL_METHOD == 0
constexpr std::uint64_t kZeros = 0x3030303030303030;

// Eight bytes, and four, from `at`, the first in the lowest byte on every
// machine.
inline std::uint64_t loadEight(const char* at) {
  std::uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  return bytes;
}
inline std::uint64_t loadFour(const char* at) {
  std::uint32_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap32(bytes);
  return bytes;
}

// The point's byte once each byte's '0' is taken off.
constexpr std::uint64_t kPointValue = '.' ^ '0';

// The sixteen bytes of a word of 4 to 16 bytes, a sign taken off, each
// byte's '0' taken off and the word right-aligned (`high` the last eight)
// by loads that overlap rather than pass its end, zeros before its first
// byte.
struct AlignedDigits {
  std::uint64_t low;
  std::uint64_t high;
};
inline AlignedDigits alignedDigits(const char* at, std::size_t length) {
  if (length > 8) return {(loadEight(at) ^ kZeros) << (8 * (16 - length)), loadEight(at + length - 8) ^ kZeros};
  return {0, (loadFour(at + length - 4) ^ (kZeros >> 32)) << 32 | (loadFour(at) ^ (kZeros >> 32)) << (8 * (8 - length))};
}

// The powers of ten to 10^15, then their negatives.
constexpr double kSignedPowersOfTen[2][16] = {
    {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15},
    {-1e0, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7, -1e8, -1e9, -1e10, -1e11, -1e12, -1e13, -1e14, -1e15}};

// Fifteen digits after the point at most: 10^15 is exact, and so is a
// mantissa below 2^53, so that one division rounds once; a negative power
// gives the sign, a zero's too.
inline bool scaledValue(std::uint64_t mantissa, unsigned fractionDigits, bool negative, double& value) {
  if (mantissa >= kExactMantissas) return false;
  value = static_cast<double>(mantissa) / kSignedPowersOfTen[negative][fractionDigits];
  return true;
}

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen bytes of ones, then sixteen of zeros: the sixteen from 16 - n on
// mark the first n bytes of a vector, those from 16 none.
alignas(32) constexpr unsigned char kFirstBytesMarks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The value of a word of 4 to 16 bytes, a sign taken off, of digits with at
// most one point, its sixteen bytes judged at once: one mask of the bytes
// that are no digit and one of the point, the bytes before the point moved
// one on over it, the mantissa made by multiply-add steps. false for any
// other word.
inline bool shortPlainValue(const char* at, std::size_t length, bool negative, double& value) {
  const AlignedDigits digits = alignedDigits(at, length);
  const __m128i values = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(digits.low)),
                                            _mm_cvtsi64_si128(static_cast<long long>(digits.high)));
  // A byte above 9 reaches 0x80 when 0x76 is added, saturating.
  const auto others = static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(values, _mm_set1_epi8(0x76))));
  const auto points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(values, _mm_set1_epi8(static_cast<char>(kPointValue)))));
  // Every byte that is no digit a point, and one point at most.
  if (((others ^ points) | (points & (points - 1))) != 0) return false;
  // The bytes up to the point's move one on; without a point, none (the
  // bit below the point's places stands for it).
  const auto afterPoint = static_cast<unsigned>(std::countl_zero(points << 16 | 0x8000));
  const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytesMarks + afterPoint));
  const __m128i closed = _mm_or_si128(_mm_and_si128(marks, _mm_slli_si128(values, 1)), _mm_andnot_si128(marks, values));
  // Neighbours joined into 2 digits (the high byte of each 16-bit product),
  // then 4, then 8.
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(closed, _mm_set1_epi16(1 + (10 << 8))), 8);
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 + (1 << 16)));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 + (1 << 16)));
  const auto halves = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  const std::uint64_t mantissa = (halves & 0xFFFFFFFF) * 100'000'000 + (halves >> 32);
  return scaledValue(mantissa, afterPoint & 15, negative, value);
}
#else
// The high bits of the bytes of `values` that are no digit's value (0 to 9).
constexpr std::uint64_t nonDigitValues(std::uint64_t values) {
  constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7F;
  return (((values & kLowSeven) + 0x7676767676767676) | values) & ~kLowSeven;
}

// `values` with its bytes below byte `place` moved one byte on over it, a
// zero coming in first.
constexpr std::uint64_t closedOver(std::uint64_t values, unsigned place) {
  const std::uint64_t below = (std::uint64_t{1} << (8 * place)) - 1;
  return (values & (~below << 8)) | (values & below) << 8;
}

// The value of a word of 4 to 16 bytes, a sign taken off, of digits with at
// most one point: the digits' values all at once, the point closed over, and
// one rounding into `value`. false for any other word.
inline bool shortPlainValue(const char* at, std::size_t length, bool negative, double& value) {
  auto [low, high] = alignedDigits(at, length);
  unsigned fractionDigits = 0;
  const std::uint64_t lowOthers = nonDigitValues(low);
  const std::uint64_t highOthers = nonDigitValues(high);
  if (const std::uint64_t others = lowOthers | highOthers; others != 0) {
    // One byte that is no digit, and that a point.
    if ((others & (others - 1)) != 0 || (lowOthers != 0 && highOthers != 0)) return false;
    const auto place = static_cast<unsigned>(std::countr_zero(others) / 8);
    if (highOthers != 0) {
      if ((high >> (8 * place) & 0xFF) != kPointValue) return false;
      fractionDigits = 7 - place;
      high = closedOver(high, place) | low >> 56;
      low <<= 8;
    } else {
      if ((low >> (8 * place) & 0xFF) != kPointValue) return false;
      fractionDigits = 15 - place;
      low = closedOver(low, place);
    }
  }
  const std::uint64_t mantissa = (length > 8 ? digitValuesValue(low) * 100'000'000 : 0) + digitValuesValue(high);
  return scaledValue(mantissa, fractionDigits, negative, value);
}
#endif
#endif

// Any word that wordValue() takes.
std::optional<double> anyWordValue(std::string_view text);

}  // namespace detail

// wordValue() of the usual word, a sign and 4 to 16 bytes of digits with
// at most one point, into `value`; false for any other word, which
// wordValue() may still take. A caller that reads the others elsewhere
// keeps this one's value in a register, not in an optional in memory.
inline bool shortWordValue(std::string_view text, double& value) {
#if FLT_EVAL_METHOD == 0
  // The sign taken off by arithmetic: signs come at random.
  if (text.size() < 4 || text.size() > 17) return false;
  const char first = text.front();
  const bool negative = first == '-';
  const std::size_t signLength = negative || first == '+';
  const std::size_t length = text.size() - signLength;
  return length - 4 <= 12 && detail::shortPlainValue(text.data() + signLength, length, negative, value);
#else
  (void)text;
  (void)value;
  return false;
#endif
}

// The value of the word `text`, whose end is known, as parseDecimalNumber
// gives it, by the quickest exact reading: no byte is looked at twice and
// none past the word. nullopt when that reading cannot take it, though
// parseDecimalNumber may.
inline std::optional<double> wordValue(std::string_view text) {
#if FLT_EVAL_METHOD == 0
  if (double value = 0.0; shortWordValue(text, value)) return value;
  return detail::anyWordValue(text);
#else
  (void)text;
  return std::nullopt;
#endif
}

}  // namespace zchart::touchstone

#endif
