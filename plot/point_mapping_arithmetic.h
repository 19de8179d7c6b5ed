#ifndef ZCHART_PLOT_POINT_MAPPING_ARITHMETIC_H
#define ZCHART_PLOT_POINT_MAPPING_ARITHMETIC_H

// The steps of mapPoint in any extended type (see extended_arithmetic.h),
// so that tests can hold one arithmetic against another.

#include <cmath>
#include <cstdint>
#include <optional>

#include "plot/point_mapping.h"

namespace zchart::detail {

// A reflection coefficient u + jv with each part rounded to single.
struct SingleCoefficient {
  float u;
  float v;
};

// G = (z − 1)/(z + 1) = 1 − 2(r + 1)/m + j·2x/m with m = (r + 1)² + x², for
// finite r and x; nullopt when m is zero.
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

// trunc(100 · coefficient) − 1 for a finite coefficient, when the product
// lies within ±2^63.
template <class Extended>
std::optional<std::int64_t> cornerCoordinate(float coefficient) {
  const Extended plotUnits = Extended(100.0f) * Extended(coefficient);
  if (!(plotUnits > Extended(-0x1p63f) && plotUnits < Extended(0x1p63f))) return std::nullopt;
  return truncateToInt64(plotUnits) - 1;
}

// mapPoint in `Extended`.
template <class Extended>
std::optional<MarkCorner> mapPointIn(float referenceImpedance, float realPart, float imaginaryPart) {
  if (referenceImpedance == 0.0f) return std::nullopt;
  // Normalised impedance z = r + jx, each part rounded once to single.
  const float r = realPart / referenceImpedance;
  const float x = imaginaryPart / referenceImpedance;
  if (!std::isfinite(r) || !std::isfinite(x)) return std::nullopt;

  const auto coefficient = reflectionCoefficient<Extended>(r, x);
  if (!coefficient || !std::isfinite(coefficient->u) || !std::isfinite(coefficient->v)) {
    return std::nullopt;
  }
  const auto cornerX = cornerCoordinate<Extended>(coefficient->u);
  const auto cornerY = cornerCoordinate<Extended>(coefficient->v);
  if (!cornerX || !cornerY) return std::nullopt;
  return MarkCorner{*cornerX, *cornerY};
}

}  // namespace zchart::detail

#endif
