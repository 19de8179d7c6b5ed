#ifndef ZCHART_PLOT_POINT_MAPPING_ARITHMETIC_H
#define ZCHART_PLOT_POINT_MAPPING_ARITHMETIC_H

// The steps of mapPoint in any extended type (see extended_arithmetic.h),
// so that tests can hold one arithmetic against another.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "plot/point_mapping.h"

namespace zchart::detail {

// dividend / divisor rounded once to single. Where single arithmetic is
// evaluated in a wider format (FLT_EVAL_METHOD other than 0: the x87,
// where g++ before 13 ignores -fexcess-precision=standard in C++), the
// quotient stays in that format, assigned to a float or not, and even a
// conversion from a long double quotient is folded back into the float
// division. A volatile float is held in memory in single format, so
// storing the quotient there rounds it. The x87 has rounded it before, to
// the 64 bits (or 53) its precision control sets, harmlessly: a quotient
// of two 24-bit significands rounded to 2 · 24 + 2 bits or more, then to
// 24, is the quotient rounded once to 24.
inline float singleQuotient(float dividend, float divisor) {
#if FLT_EVAL_METHOD == 0
  return dividend / divisor;
#elif FLT_EVAL_METHOD == 1 || FLT_EVAL_METHOD == 2
  const volatile float quotient = dividend / divisor;
  return quotient;
#else
#error "float is evaluated in a format of unknown precision"
#endif
}

// A reflection coefficient u + jv with each part rounded to single.
struct SingleCoefficient {
  float u;
  float v;
};

// G = (z − 1)/(z + 1) = 1 − 2(r + 1)/m + j·2x/m with m = (r + 1)² + x², for
// finite r and x, every step rounded in `Extended`; nullopt when m is zero.
template <class Extended>
std::optional<SingleCoefficient> reflectionCoefficient(float r, float x) {
  const Extended one(1.0f);
  const Extended two(2.0f);
  const Extended rPlusOne = Extended(r) + one;
  const Extended xExtended(x);
  const Extended m = rPlusOne * rPlusOne + xExtended * xExtended;
  if (m == Extended(0.0f)) return std::nullopt;
  return SingleCoefficient{toSingle(one - (rPlusOne * two) / m), toSingle((xExtended * two) / m)};
}

// The bounds below hold for binary64 rounded once at each operation.
inline constexpr bool kDoubleRoundsEachOperation =
    std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53 && FLT_EVAL_METHOD == 0;

// The coefficient's parts computed in double, each with a bound on its
// distance from the same part computed with a 64-bit significand.
struct DoubleCoefficient {
  double u;
  double uErrorBound;
  double v;
  double vErrorBound;
};

// For finite singles r and x all values stay within 2^±410: a = r + 1,
// exact or rounded, is 0 or between 2^-149 and 2^129 in size, so m is 0
// (only when a = x = 0) or in [2^-298, 2^258), and as m ≥ a², x², |q| =
// |2a/m| and |v| = |2x/m| are 0 or in [2^-406, 2^151). Neither arithmetic
// overflows or underflows, so each operation, rounded to nearest, has
// relative error ≤ ε (2^-53 in double, 2^-64 in extended). Counting
// roundings from the exact values: m's two terms are positive, so m is
// within (1 ± ε)^4 (a twice, a·a, the sum); q within (1 ± ε)^2/(1 ∓ ε)^4,
// i.e. 6.001ε|q|; then u = 1 − q adds ε|1 − q_c| of its own:
// |u_c − u| ≤ 6.002ε|q_c| + 1.001ε|u_c| in the arithmetic's own q_c, u_c.
// As |q_e| + |u_e| ≤ 1.001 (|q_d| + |u_d|), |u_d − u_e| ≤ 6.01·2^-53
// (|q_d| + |u_d|), below the 2^-50 (|q_d| + |u_d|) used even after that
// sum's rounding. v is within (1 ± ε)/(1 ∓ ε)^4, i.e. 5.001ε|v|, in each,
// so |v_d − v_e| ≤ 5.01·2^-53 |v_d| < 2^-50 |v_d|.
// nullopt when m is zero, as it is then in extended too.
inline std::optional<DoubleCoefficient> doubleCoefficient(float r, float x) {
  const double rPlusOne = static_cast<double>(r) + 1.0;
  const double xDouble = x;
  const double m = rPlusOne * rPlusOne + xDouble * xDouble;
  if (m == 0.0) return std::nullopt;
  const double q = (rPlusOne * 2.0) / m;
  const double u = 1.0 - q;
  const double v = (xDouble * 2.0) / m;
  return DoubleCoefficient{u, (std::fabs(q) + std::fabs(u)) * 0x1p-50, v, std::fabs(v) * 0x1p-50};
}

// trunc(100 · coefficient) − 1 for a finite coefficient, when the product
// lies within ±2^63. A 24-bit significand times a 7-bit one is exact in
// double, as in any extended arithmetic, so double decides alike.
inline std::optional<std::int64_t> cornerCoordinate(float coefficient) {
  const double plotUnits = 100.0 * static_cast<double>(coefficient);
  if (!(plotUnits > -0x1p63 && plotUnits < 0x1p63)) return std::nullopt;
  return static_cast<std::int64_t>(plotUnits) - 1;
}

// How far 100 · u (or v) computed in double may lie from 100 times the
// part computed with a 64-bit significand and then rounded to single, for
// parts within ±2, in plot units: rounding a part below 2 in size to single
// moves it by at most half a unit in its last place, 2^-24; the double part
// lies within 2^-50 (|q| + |u|) ≤ 5 · 2^-50 of the extended one (see
// doubleCoefficient; |q| ≤ 1 + |u|); forming 100 · u in double adds 2^-53
// of it; and the margin's subtraction and addition, below 256 in size,
// half a unit in the last place, 2^-46.
inline constexpr double kLargestScreenedPart = 2.0;
inline constexpr double kCornerErrorBound =
    100.0 * 0x1p-24 + 100.0 * 5.0 * 0x1p-50 + 100.0 * kLargestScreenedPart * 0x1p-53 + 0x1p-46;
inline constexpr double kCornerMargin = 100.0 * 0x1p-22;
static_assert(kCornerMargin >= 2.0 * kCornerErrorBound, "the margin is at least twice the error it covers");

// Whether every number within kCornerMargin of 100 · part truncates alike;
// if so, `coordinate` is set to that truncation less one. Truncation is
// monotone, so equal truncations of the interval's ends prove it, zero
// inside the interval included. `part` must lie within
// ±kLargestScreenedPart.
inline bool screenedCornerCoordinate(double part, std::int64_t& coordinate) {
  const double plotUnits = 100.0 * part;
  const auto truncated = static_cast<std::int64_t>(plotUnits - kCornerMargin);
  coordinate = truncated - 1;
  return truncated == static_cast<std::int64_t>(plotUnits + kCornerMargin);
}

// Whether double arithmetic provably gives the corner of the normalised
// impedance r + jx that an arithmetic with a 64-bit significand gives; if
// so, `corner` is set to it. Otherwise the point is left to that arithmetic.
// (Plain results rather than optionals keep the loop over a batch free of
// round trips through memory.)
inline bool screenedMarkCorner(float r, float x, MarkCorner& corner) {
  if (!std::isfinite(r) || !std::isfinite(x)) return false;
  const auto inDouble = doubleCoefficient(r, x);
  if (!inDouble) return false;
  const double u = inDouble->u;
  const double v = inDouble->v;
  if (!(std::fabs(u) <= kLargestScreenedPart && std::fabs(v) <= kLargestScreenedPart)) return false;
  const bool xScreened = screenedCornerCoordinate(u, corner.x);
  const bool yScreened = screenedCornerCoordinate(v, corner.y);
  // Bitwise, not short-circuit: which part is left near an integer is a
  // coin toss to a branch predictor.
  return xScreened & yScreened;
}

// mapPoint in `Extended`.
template <class Extended>
std::optional<MarkCorner> mapPointIn(float referenceImpedance, float realPart, float imaginaryPart) {
  if (referenceImpedance == 0.0f) return std::nullopt;
  // Normalised impedance z = r + jx, each part rounded once to single.
  const float r = singleQuotient(realPart, referenceImpedance);
  const float x = singleQuotient(imaginaryPart, referenceImpedance);
  if (!std::isfinite(r) || !std::isfinite(x)) return std::nullopt;

  const auto coefficient = reflectionCoefficient<Extended>(r, x);
  if (!coefficient || !std::isfinite(coefficient->u) || !std::isfinite(coefficient->v)) {
    return std::nullopt;
  }
  const auto cornerX = cornerCoordinate(coefficient->u);
  const auto cornerY = cornerCoordinate(coefficient->v);
  if (!cornerX || !cornerY) return std::nullopt;
  return MarkCorner{*cornerX, *cornerY};
}

}  // namespace zchart::detail

#endif
