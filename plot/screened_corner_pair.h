#ifndef ZCHART_PLOT_SCREENED_CORNER_PAIR_H
#define ZCHART_PLOT_SCREENED_CORNER_PAIR_H

// screenedMarkCorner for two points at once in SSE2, which every x86-64
// processor has: one division gives four normalised parts and one more the
// q and v of both, which halves the time of a batch's mapping.

#include <emmintrin.h>

#include <cfloat>
#include <cstdint>

#include "plot/point_mapping.h"
#include "plot/point_mapping_arithmetic.h"

namespace zchart::detail {

// Both truncations of a pair of parts, as screenedCornerCoordinate gives
// them (|part| ≤ 2 keeps them within 32 bits), and a bit per part that is
// set when that part is screened.
inline int screenedCornerCoordinatePair(__m128d parts, __m128i& truncated) {
  const __m128d plotUnits = _mm_mul_pd(_mm_set1_pd(100.0), parts);
  const __m128d margin = _mm_set1_pd(kCornerMargin);
  const __m128d low = _mm_sub_pd(plotUnits, margin);
  const __m128d high = _mm_add_pd(plotUnits, margin);
  truncated = _mm_cvttpd_epi32(low);
  const __m128i alike = _mm_cmpeq_epi32(truncated, _mm_cvttpd_epi32(high));
  // The two truncations sit in the low two 32-bit lanes.
  return _mm_movemask_ps(_mm_castsi128_ps(alike)) & 0x3;
}

// Whether both points (realParts[i] + j·imaginaryParts[i], i = 0, 1) are
// screened against `referenceImpedance`; if so, corners[0] and corners[1]
// are set to what screenedMarkCorner gives them. Each lane takes the same
// steps in the same order, so the bits are the same.
inline bool screenedMarkCornerPair(float referenceImpedance, const float* realParts, const float* imaginaryParts,
                                   MarkCorner* corners) {
  const __m128 parts = _mm_div_ps(_mm_setr_ps(realParts[0], realParts[1], imaginaryParts[0], imaginaryParts[1]),
                                  _mm_set1_ps(referenceImpedance));
  const __m128 partMagnitudes = _mm_andnot_ps(_mm_set1_ps(-0.0f), parts);
  if (_mm_movemask_ps(_mm_cmple_ps(partMagnitudes, _mm_set1_ps(FLT_MAX))) != 0xF) return false;

  const __m128d r = _mm_cvtps_pd(parts);
  const __m128d x = _mm_cvtps_pd(_mm_movehl_ps(parts, parts));
  const __m128d rPlusOne = _mm_add_pd(r, _mm_set1_pd(1.0));
  const __m128d m = _mm_add_pd(_mm_mul_pd(rPlusOne, rPlusOne), _mm_mul_pd(x, x));
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d u = _mm_sub_pd(_mm_set1_pd(1.0), _mm_div_pd(_mm_mul_pd(rPlusOne, two), m));
  const __m128d v = _mm_div_pd(_mm_mul_pd(x, two), m);
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d largest = _mm_set1_pd(kLargestScreenedPart);
  const int inRange = _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(_mm_and_pd(u, magnitudeMask), largest),
                                                 _mm_cmple_pd(_mm_and_pd(v, magnitudeMask), largest)));
  __m128i truncatedX;
  __m128i truncatedY;
  const int xScreened = screenedCornerCoordinatePair(u, truncatedX);
  const int yScreened = screenedCornerCoordinatePair(v, truncatedY);
  if ((inRange & xScreened & yScreened) != 0x3) return false;

  alignas(16) std::int32_t xs[4];
  alignas(16) std::int32_t ys[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs), truncatedX);
  _mm_store_si128(reinterpret_cast<__m128i*>(ys), truncatedY);
  for (int i = 0; i < 2; ++i) {
    corners[i].x = std::int64_t{xs[i]} - 1;
    corners[i].y = std::int64_t{ys[i]} - 1;
  }
  return true;
}

}  // namespace zchart::detail

#endif
