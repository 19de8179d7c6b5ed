// The AVX path's writing: marks mapped and written eight at a time.
#include "plot/mark_writing_avx.h"

#if ZCHART_CARRIES_WIDE_PATHS

#include <immintrin.h>

#include <cstdint>
#include <optional>

#include "plot/mark_pieces.h"
#include "plot/mark_record.h"
#include "plot/screened_corner_octet.h"

namespace zchart {

using detail::appendMarkRecord;
using detail::appendTabledRecord;
using detail::kSmallestTabledCoordinate;
using detail::kTabledCoordinates;
using detail::kTabledPens;

static_assert(detail::kLargestScreenedCorner <= -kSmallestTabledCoordinate &&
              detail::kLargestScreenedCorner < kSmallestTabledCoordinate + kTabledCoordinates);

namespace {

// Maps and writes eight points at a time while eight remain. A point that
// the screen takes, in a tabled pen, is written straight from the table
// places of its lanes; any other is written through appendMarkRecord, mapped
// alone when the screen left it. Returns where it stopped: the end of the
// last eight, or the first point that cannot be mapped.
ZCHART_TARGET_AVX std::size_t writeMarksEightAtOnce(char*& out, float referenceImpedance, std::span<const float> realParts,
                                                   std::span<const float> imaginaryParts,
                                                   std::span<const std::int16_t> penNumbers) {
  const __m256 smallest = _mm256_set1_ps(static_cast<float>(kSmallestTabledCoordinate));
  char* p = out;
  std::size_t i = 0;
  // The next eight points are mapped before these eight are written, so
  // that the mapping's long chain of divisions overlaps the writing.
  __m256 nextXs = _mm256_setzero_ps();
  __m256 nextYs = _mm256_setzero_ps();
  int nextScreened = 0;
  if (realParts.size() >= 8) {
    nextScreened = detail::screenedCornerOctet(referenceImpedance, &realParts[0], &imaginaryParts[0], nextXs, nextYs);
  }
  for (; i + 8 <= realParts.size(); i += 8) {
    const __m256 xs = nextXs;
    const __m256 ys = nextYs;
    const int screened = nextScreened;
    if (i + 16 <= realParts.size()) {
      nextScreened =
          detail::screenedCornerOctet(referenceImpedance, &realParts[i + 8], &imaginaryParts[i + 8], nextXs, nextYs);
    }
    // A pen is tabled when it is at most 9 as an unsigned value.
    const __m128i pens = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&penNumbers[i]));
    const __m128i tabled = _mm_cmpeq_epi16(_mm_min_epu16(pens, _mm_set1_epi16(kTabledPens - 1)), pens);
    const int written = screened & _mm_movemask_epi8(_mm_packs_epi16(tabled, tabled)) & 0xFF;
    // The places are exact, as the corners are integers (those of lanes the
    // screen left are not used); the stores are unaligned, as not every
    // target aligns the stack to 32 bytes.
    std::int32_t xPlaces[8];
    std::int32_t yPlaces[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xPlaces), _mm256_cvttps_epi32(_mm256_sub_ps(xs, smallest)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(yPlaces), _mm256_cvttps_epi32(_mm256_sub_ps(ys, smallest)));
    if (written == 0xFF) {
      for (std::size_t k = 0; k < 8; ++k) {
        p = appendTabledRecord(p, static_cast<std::uint16_t>(penNumbers[i + k]), static_cast<std::size_t>(xPlaces[k]),
                               static_cast<std::size_t>(yPlaces[k]));
      }
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t point = i + k;
      const MarkCorner screenedCorner{xPlaces[k] + kSmallestTabledCoordinate, yPlaces[k] + kSmallestTabledCoordinate};
      const std::optional<MarkCorner> corner =
          (screened >> k) & 1 ? screenedCorner : mapPoint(referenceImpedance, realParts[point], imaginaryParts[point]);
      if (!corner) {
        out = p;
        return point;
      }
      p = appendMarkRecord(p, penNumbers[point], *corner);
    }
  }
  out = p;
  return i;
}

}  // namespace

ZCHART_TARGET_AVX std::size_t writeMarksInOctets(const ProcessorPath& path, char*& out, float referenceImpedance,
                                                 std::span<const float> realParts,
                                                 std::span<const float> imaginaryParts,
                                                 std::span<const std::int16_t> penNumbers) {
  const std::size_t i = writeMarksEightAtOnce(out, referenceImpedance, realParts, imaginaryParts, penNumbers);
  if (i < realParts.size() - realParts.size() % 8) return i;
  // The last few through the path's batch mapping.
  return i + writeMappedMarks(path, out, referenceImpedance, realParts.subspan(i), imaginaryParts.subspan(i),
                              penNumbers.subspan(i));
}

}  // namespace zchart

#endif
