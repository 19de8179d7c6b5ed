#include "input/usual_record_lines.h"

#if ZCHART_READS_USUAL_LINES

#include <immintrin.h>

#include <array>
#include <cstdint>

// Only the functions that carry this attribute use the instructions it
// names; a processor without them never calls one.
#define ZCHART_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace zchart {

namespace {

// How the digits of a real of `length` bytes after its sign come out of the
// eight bytes loaded from there, by the place of its point (8 for none):
// which byte goes to each place of a word that holds the digits at its top,
// the most significant first, zeros before them (a byte with its top bit
// set gives a zero). Sixteen bytes each, so that an entry's place is a shift.
struct alignas(16) DigitLayout {
  std::array<std::uint8_t, 8> shuffle;
  std::uint8_t fractionDigits;
  // One to seven digits: a lone point has none, and eight may exceed 2^24,
  // which the value at a time reading decides.
  bool usable;
};

constexpr std::uint8_t kZeroByte = 0x80;
constexpr unsigned kPlacesOfPoint = 16;

constexpr auto kDigitLayouts = [] {
  std::array<DigitLayout, 9 * kPlacesOfPoint> layouts{};
  for (unsigned length = 1; length <= 8; ++length) {
    for (unsigned point = 0; point <= 8; ++point) {
      const bool hasPoint = point < length;
      const unsigned digits = length - unsigned{hasPoint};
      DigitLayout& layout = layouts[length * kPlacesOfPoint + point];
      for (unsigned place = 0; place < 8; ++place) {
        if (place < 8 - digits) {
          layout.shuffle[place] = kZeroByte;
        } else {
          const unsigned digit = place - (8 - digits);
          layout.shuffle[place] = static_cast<std::uint8_t>(hasPoint && digit >= point ? digit + 1 : digit);
        }
      }
      layout.fractionDigits = static_cast<std::uint8_t>(hasPoint ? length - 1 - point : 0);
      layout.usable = digits >= 1 && digits <= 7;
    }
  }
  return layouts;
}();

// Powers of ten up to 10^7, then their negatives: dividing by -10^k gives
// exactly the negated quotient, so the sign costs no operation of its own.
constexpr unsigned kNegativePowers = 8;
constexpr auto kSignedPowersOfTen = [] {
  std::array<float, 2 * kNegativePowers> powers{};
  for (unsigned k = 0; k < kNegativePowers; ++k) {
    powers[k] = detail::kExactPowersOfTen[k];
    powers[kNegativePowers + k] = -detail::kExactPowersOfTen[k];
  }
  return powers;
}();

ZCHART_AVX2 inline std::uint32_t byteMask(__m256i test) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(test));
}

// The layout of a real of `length` (1 to 8) bytes whose points are the bits
// of `points` below the length; null for more than one point.
ZCHART_AVX2 inline const DigitLayout* layoutOf(unsigned length, std::uint32_t points) {
  const std::uint32_t inReal = _bzhi_u32(points, length);
  if (_blsr_u32(inReal) != 0) return nullptr;
  // A bit past the length marks no point.
  return &kDigitLayouts[length * kPlacesOfPoint + _tzcnt_u32(inReal | 0x100u)];
}

ZCHART_AVX2 inline __m128i loadEight(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

}  // namespace

bool readsUsualLinesWhole() {
  static const bool supported =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return supported;
}

namespace {

// Inlined into the loop below, which then keeps the constants in registers.
ZCHART_AVX2 __attribute__((always_inline)) inline ShortRecord scanLine(const char* first) {
  constexpr ShortRecord kDeclined{nullptr, 0.0f, 0.0f, 0};
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const __m256i digitValues = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  // Unsigned, a byte is at most 9 exactly when the minimum leaves it.
  const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(digitValues, _mm256_set1_epi8(9)), digitValues);
  const __m256i blankBytes = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
  const __m256i pointBytes = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'));
  const std::uint32_t blanks = byteMask(blankBytes);
  const std::uint32_t points = byteMask(pointBytes);
  const std::uint32_t plain = byteMask(_mm256_or_si256(digits, _mm256_or_si256(blankBytes, pointBytes)));

  // tzcnt gives 32 for no bit.
  const unsigned realEnd = _tzcnt_u32(blanks);
  const unsigned imaginaryEnd = _tzcnt_u32(_blsr_u32(blanks));
  // The pen and the line end after it lie within the 32 bytes.
  if (imaginaryEnd > 29) return kDeclined;
  const bool realNegative = first[0] == '-';
  const bool imaginaryNegative = first[realEnd + 1] == '-';
  // Up to the second blank, the signs are the only bytes that are not plain.
  // The NUL after the text is not plain either, so the values end before it.
  const std::uint32_t signs = std::uint32_t{realNegative} | (std::uint32_t{imaginaryNegative} << (realEnd + 1));
  if (_andn_u32(plain, _bzhi_u32(~0u, imaginaryEnd)) != signs) return kDeclined;
  // Neither the line end nor the NUL is a digit, so the pen and its line end
  // lie before the NUL.
  const unsigned penNumber = static_cast<unsigned char>(first[imaginaryEnd + 1]) - unsigned{'0'};
  const char* const penEnd = first + imaginaryEnd + 2;
  const bool carriageReturn = *penEnd == '\r';
  if (penNumber > 9 || penEnd[carriageReturn] != '\n') return kDeclined;

  const unsigned realStart = unsigned{realNegative};
  const unsigned realLength = realEnd - realStart;
  const unsigned imaginaryStart = realEnd + 1 + unsigned{imaginaryNegative};
  const unsigned imaginaryLength = imaginaryEnd - imaginaryStart;
  // One unsigned comparison each for 1 to 8 bytes.
  if (realLength - 1 > 7 || imaginaryLength - 1 > 7) return kDeclined;
  const DigitLayout* const real = layoutOf(realLength, points >> realStart);
  const DigitLayout* const imaginary = layoutOf(imaginaryLength, points >> imaginaryStart);
  if (!real || !imaginary || !(real->usable & imaginary->usable)) return kDeclined;

  // Both mantissas at once: the real's digits in the low eight bytes, the
  // imaginary part's in the high ones, each at the top of its half.
  const __m128i digitBytes = _mm_and_si128(
      _mm_unpacklo_epi64(loadEight(first + realStart), loadEight(first + imaginaryStart)), _mm_set1_epi8(0x0F));
  const __m128i shuffle =
      _mm_add_epi8(_mm_unpacklo_epi64(loadEight(real->shuffle.data()), loadEight(imaginary->shuffle.data())),
                   _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
  const __m128i placed = _mm_shuffle_epi8(digitBytes, shuffle);
  // Pairs of digits, then fours, then eights; at most seven digits, so the
  // mantissas are exact in single precision.
  const __m128i pairs = _mm_maddubs_epi16(placed, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i mantissas =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  // Exact integers and powers of ten, so one division rounds correctly; the
  // unused lanes divide by one.
  const __m128 powers =
      _mm_setr_ps(kSignedPowersOfTen[real->fractionDigits + kNegativePowers * unsigned{realNegative}],
                  kSignedPowersOfTen[imaginary->fractionDigits + kNegativePowers * unsigned{imaginaryNegative}],
                  1.0f, 1.0f);
  const __m128 values = _mm_div_ps(_mm_cvtepi32_ps(mantissas), powers);
  return {penEnd + carriageReturn + 1, _mm_cvtss_f32(values), _mm_cvtss_f32(_mm_movehdup_ps(values)),
          static_cast<std::int16_t>(penNumber)};
}

}  // namespace

ZCHART_AVX2 ShortRecord scanUsualRecordLine(const char* first) { return scanLine(first); }

namespace {

// Usual lines from `taken` on into the columns from `count` on, until the
// columns are full or a line is not usual; returns the new count. No call
// in the loop, so that its constants stay in registers.
ZCHART_AVX2 std::size_t readWholeLines(const char*& taken, PointColumns columns, std::size_t count) {
  const char* p = taken;
  for (; count < columns.realParts.size(); ++count) {
    const ShortRecord record = scanLine(p);
    if (!record.end) break;
    columns.realParts[count] = record.realPart;
    columns.imaginaryParts[count] = record.imaginaryPart;
    columns.penNumbers[count] = record.penNumber;
    p = record.end;
  }
  taken = p;
  return count;
}

}  // namespace

ZCHART_AVX2 std::size_t readUsualRecordLines(const char*& taken, const char* last, PointColumns columns) {
  std::size_t count = 0;
  for (;;) {
    count = readWholeLines(taken, columns, count);
    if (count == columns.realParts.size()) return count;
    const ShortRecord record = scanShortRecordByValues(taken, last);
    if (!record.end) return count;
    columns.realParts[count] = record.realPart;
    columns.imaginaryParts[count] = record.imaginaryPart;
    columns.penNumbers[count] = record.penNumber;
    ++count;
    // The next line then starts right after this record.
    taken = skipLineEnd(record.end);
  }
}

}  // namespace zchart

#endif
