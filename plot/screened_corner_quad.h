#ifndef ZCHART_PLOT_SCREENED_CORNER_QUAD_H
#define ZCHART_PLOT_SCREENED_CORNER_QUAD_H

// screenedMarkCorner for four points at once in AVX, on the processors that
// have it: the steps of the pair in SSE2, twice as wide.

// x86-64 with the GNU builtins, unless the build keeps to the baseline
// instructions.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZCHART_BASELINE_INSTRUCTIONS)
#define ZCHART_MAPS_FOUR_AT_ONCE 1
#else
#define ZCHART_MAPS_FOUR_AT_ONCE 0
#endif

#if ZCHART_MAPS_FOUR_AT_ONCE

#include <immintrin.h>

#include <cfloat>
#include <cstdint>

#include "plot/point_mapping.h"
#include "plot/point_mapping_arithmetic.h"

// Only the functions that carry this attribute use AVX; a processor
// without it never calls one.
#define ZCHART_AVX __attribute__((target("avx")))

namespace zchart::detail {

// Whether this processor has AVX.
bool mapsFourAtOnce();

// Corners of screened parts lie within ±201: |part| ≤ 2 and one less than
// the truncation of 100 times it.
inline constexpr std::int32_t kLargestScreenedCorner = 201;
static_assert(kLargestScreenedPart * 100 + 1 <= kLargestScreenedCorner);

// The four truncations of four parts, as screenedCornerCoordinate gives
// them (|part| ≤ 2 keeps them within 32 bits), and a bit per part that is
// set when that part is screened.
ZCHART_AVX inline int screenedCornerCoordinateQuad(__m256d parts, __m128i& truncated) {
  const __m256d plotUnits = _mm256_mul_pd(_mm256_set1_pd(100.0), parts);
  const __m256d margin = _mm256_set1_pd(kCornerMargin);
  const __m256d low = _mm256_sub_pd(plotUnits, margin);
  const __m256d high = _mm256_add_pd(plotUnits, margin);
  truncated = _mm256_cvttpd_epi32(low);
  const __m128i alike = _mm_cmpeq_epi32(truncated, _mm256_cvttpd_epi32(high));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d oneSide = _mm256_or_pd(_mm256_cmp_pd(low, zero, _CMP_GT_OS), _mm256_cmp_pd(high, zero, _CMP_LT_OS));
  return _mm256_movemask_pd(oneSide) & _mm_movemask_ps(_mm_castsi128_ps(alike));
}

// Whether all four points (realParts[i] + j·imaginaryParts[i], i = 0 to 3)
// are screened against `referenceImpedance`; if so, lane i of `xs` and `ys`
// is set to what screenedMarkCorner gives point i. Each lane takes the same
// steps in the same order, so the bits are the same.
ZCHART_AVX inline bool screenedCornerQuad(float referenceImpedance, const float* realParts,
                                          const float* imaginaryParts, __m128i& xs, __m128i& ys) {
  const __m256 parts = _mm256_div_ps(_mm256_setr_m128(_mm_loadu_ps(realParts), _mm_loadu_ps(imaginaryParts)),
                                     _mm256_set1_ps(referenceImpedance));
  const __m256 partMagnitudes = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), parts);
  if (_mm256_movemask_ps(_mm256_cmp_ps(partMagnitudes, _mm256_set1_ps(FLT_MAX), _CMP_LE_OS)) != 0xFF) return false;

  const __m256d r = _mm256_cvtps_pd(_mm256_castps256_ps128(parts));
  const __m256d x = _mm256_cvtps_pd(_mm256_extractf128_ps(parts, 1));
  const __m256d rPlusOne = _mm256_add_pd(r, _mm256_set1_pd(1.0));
  const __m256d m = _mm256_add_pd(_mm256_mul_pd(rPlusOne, rPlusOne), _mm256_mul_pd(x, x));
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d u = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_div_pd(_mm256_mul_pd(rPlusOne, two), m));
  const __m256d v = _mm256_div_pd(_mm256_mul_pd(x, two), m);
  const __m256d magnitudeMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d largest = _mm256_set1_pd(kLargestScreenedPart);
  const int inRange =
      _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(u, magnitudeMask), largest, _CMP_LE_OS),
                                       _mm256_cmp_pd(_mm256_and_pd(v, magnitudeMask), largest, _CMP_LE_OS)));
  __m128i truncatedX;
  __m128i truncatedY;
  const int xScreened = screenedCornerCoordinateQuad(u, truncatedX);
  const int yScreened = screenedCornerCoordinateQuad(v, truncatedY);
  // v is zero only when x is, and then zero in both arithmetics; its
  // truncation is then zero too, which gives the axis's -1.
  const int onRealAxis = _mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_EQ_OQ));
  if ((inRange & xScreened & (yScreened | onRealAxis)) != 0xF) return false;
  xs = _mm_sub_epi32(truncatedX, _mm_set1_epi32(1));
  ys = _mm_sub_epi32(truncatedY, _mm_set1_epi32(1));
  return true;
}

}  // namespace zchart::detail

#endif

#endif
