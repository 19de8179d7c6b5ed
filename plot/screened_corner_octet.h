#ifndef ZCHART_PLOT_SCREENED_CORNER_OCTET_H
#define ZCHART_PLOT_SCREENED_CORNER_OCTET_H

// A screen of eight points at once in single precision, on the processors
// with AVX: where it takes a point, the corner is the one the arithmetic
// with a 64-bit significand gives; the points it leaves go to mapPoint.

#include "paths/target_attributes.h"

#if ZCHART_CARRIES_WIDE_PATHS

#include <immintrin.h>

#include <cstdint>

// AVX brings no fused multiply-add, so each product below is rounded on its
// own.

namespace zchart::detail {

// The normalised impedance z = r + jx is rounded to single as in mapPoint;
// then G = 1 − q + jv with a = r + 1, m = a² + x², w = 2/m, q = a·w and
// v = x·w, each step one single operation (ε = 2^-24). The screen takes a
// lane only when |u|, |v| ≤ 2, and then 2^-100 ≤ m < 2^126: for a smaller m,
// q and v that small need a and x below 2^-98, whose squares round to at
// most 2^-149, so that m is below 2^-127 and w infinite (q NaN when m is 0);
// a larger m (or an infinite one, from infinite or NaN parts too) makes w
// at most 2^-125 and |q| below 2^-60, so u rounds to 1, and 100 is an
// integer, which the screen leaves. In between nothing overflows, and a
// result below 2^-126 (a², x², q or v) is off by at most 2^-149, which moves
// m by at most 2^-49 of itself and 100·u or 100·v by far less than the
// slack below. Counting roundings as doubleCoefficient does: m lies within
// (1 ± ε)^4 of the exact value, w within 5.001ε of it, q within 7.001ε|q|,
// u within 7.002ε|q| + ε|u| and v within 6.001ε|v|. With |u|, |v| ≤ 2 (so
// |q| ≤ 3.001), the part of the arithmetic with a 64-bit significand,
// rounded to single (ε|u| more; its own error is of order 2^-61, which the
// 0.01ε covers), lies within the bounds below of u and v; forming 100·u in
// single adds 100 · 2ε, and the margin's subtraction and addition, below
// 256, half a unit in the last place: 2^-17.
inline constexpr float kLargestSingleScreenedPart = 2.0f;
inline constexpr double kSingleEpsilon = 0x1p-24;
inline constexpr double kLargestSingleQ = 3.001;
inline constexpr double kSingleUErrorBound =
    (7.002 * kLargestSingleQ + 2.0 * kLargestSingleScreenedPart + 0.01) * kSingleEpsilon;
inline constexpr double kSingleVErrorBound = (6.001 * kLargestSingleScreenedPart + kLargestSingleScreenedPart + 0.01) *
                                             kSingleEpsilon;
// In plot units, for the larger of the two.
inline constexpr double kSingleCornerErrorBound =
    100.0 * (kSingleUErrorBound > kSingleVErrorBound ? kSingleUErrorBound : kSingleVErrorBound) +
    100.0 * kLargestSingleScreenedPart * kSingleEpsilon + 0x1p-17;
inline constexpr float kSingleCornerMargin = 100.0f * 0x1p-18f;
static_assert(kSingleCornerMargin >= 2.0 * kSingleCornerErrorBound, "the margin is at least twice the error it covers");

// Corners of screened parts lie within ±201: |part| ≤ 2 and one less than
// the truncation of 100 times it.
inline constexpr std::int32_t kLargestScreenedCorner = 201;
static_assert(kLargestSingleScreenedPart * 100 + 1 <= kLargestScreenedCorner);

// The coefficients of eight points, and the lanes where both parts lie
// within ±kLargestSingleScreenedPart (all bits set there; never for NaN).
struct SingleCoefficients {
  __m256 u;
  __m256 v;
  __m256 bounded;
};

ZCHART_TARGET_AVX inline __m256 magnitudeAtMost(__m256 value, float largest) {
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), value);
  return _mm256_cmp_ps(magnitude, _mm256_set1_ps(largest), _CMP_LE_OQ);
}

// Points realParts[i] + j·imaginaryParts[i], i = 0 to 7.
ZCHART_TARGET_AVX inline SingleCoefficients singleCoefficients(float referenceImpedance, const float* realParts,
                                                        const float* imaginaryParts) {
  const __m256 z0 = _mm256_set1_ps(referenceImpedance);
  const __m256 r = _mm256_div_ps(_mm256_loadu_ps(realParts), z0);
  const __m256 x = _mm256_div_ps(_mm256_loadu_ps(imaginaryParts), z0);
  const __m256 a = _mm256_add_ps(r, _mm256_set1_ps(1.0f));
  const __m256 m = _mm256_add_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(x, x));
  const __m256 w = _mm256_div_ps(_mm256_set1_ps(2.0f), m);
  const __m256 u = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(a, w));
  const __m256 v = _mm256_mul_ps(x, w);
  return {u, v,
          _mm256_and_ps(magnitudeAtMost(u, kLargestSingleScreenedPart), magnitudeAtMost(v, kLargestSingleScreenedPart))};
}

// trunc(100 · part) − 1 in each lane, and a bit per lane set when every
// number within the margin of 100 · part truncates alike. Truncation is
// monotone, so equal truncations of the interval's ends prove it, zero
// inside the interval included.
ZCHART_TARGET_AVX inline int screenedCornerCoordinates(__m256 parts, __m256& corners) {
  const __m256 plotUnits = _mm256_mul_ps(_mm256_set1_ps(100.0f), parts);
  const __m256 margin = _mm256_set1_ps(kSingleCornerMargin);
  const __m256 low = _mm256_sub_ps(plotUnits, margin);
  const __m256 high = _mm256_add_ps(plotUnits, margin);
  constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
  const __m256 truncated = _mm256_round_ps(low, kTowardZero);
  // -0 and 0 compare equal, and both give the corner -1.
  const __m256 alike = _mm256_cmp_ps(truncated, _mm256_round_ps(high, kTowardZero), _CMP_EQ_OQ);
  corners = _mm256_sub_ps(truncated, _mm256_set1_ps(1.0f));
  return _mm256_movemask_ps(alike);
}

// A bit per point that the screen takes; lane i of `xs` and `ys` then holds
// point i's corner, an integer within ±kLargestScreenedCorner.
ZCHART_TARGET_AVX inline int screenedCornerOctet(float referenceImpedance, const float* realParts,
                                          const float* imaginaryParts, __m256& xs, __m256& ys) {
  const SingleCoefficients coefficients = singleCoefficients(referenceImpedance, realParts, imaginaryParts);
  const int xScreened = screenedCornerCoordinates(coefficients.u, xs);
  const int yScreened = screenedCornerCoordinates(coefficients.v, ys);
  return _mm256_movemask_ps(coefficients.bounded) & xScreened & yScreened;
}

}  // namespace zchart::detail

#endif

#endif
