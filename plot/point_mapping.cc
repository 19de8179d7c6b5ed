#include "plot/point_mapping.h"

#include <cmath>
#include <limits>

namespace zchart {

// Marks land where extended arithmetic (64-bit significand) puts them.
static_assert(std::numeric_limits<long double>::digits == 64,
              "mapPoint needs long double with a 64-bit significand");

namespace {

// trunc(100 · coefficient) − 1, when the product lies within ±2^63.
std::optional<std::int64_t> cornerCoordinate(float coefficient) {
  constexpr long double kLimit = 0x1p63L;
  const long double plotUnits = 100.0L * coefficient;
  if (!(plotUnits > -kLimit && plotUnits < kLimit)) return std::nullopt;
  return static_cast<std::int64_t>(plotUnits) - 1;
}

}  // namespace

std::optional<MarkCorner> mapPoint(float referenceImpedance, float realPart, float imaginaryPart) {
  if (referenceImpedance == 0.0f) return std::nullopt;
  // Normalised impedance z = r + jx, each part rounded once to single.
  const float r = realPart / referenceImpedance;
  const float x = imaginaryPart / referenceImpedance;
  if (!std::isfinite(r) || !std::isfinite(x)) return std::nullopt;

  // G = (z − 1)/(z + 1) = 1 − 2(r + 1)/m + j · 2x/m, in extended precision
  // up to the rounding of each part to single.
  const long double rPlusOne = static_cast<long double>(r) + 1.0L;
  const long double xExtended = x;
  const long double m = rPlusOne * rPlusOne + xExtended * xExtended;
  if (m == 0.0L) return std::nullopt;
  const float u = static_cast<float>(1.0L - (rPlusOne * 2.0L) / m);
  const float v = static_cast<float>((xExtended * 2.0L) / m);
  if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;

  const auto cornerX = cornerCoordinate(u);
  const auto cornerY = cornerCoordinate(v);
  if (!cornerX || !cornerY) return std::nullopt;
  return MarkCorner{*cornerX, *cornerY};
}

}  // namespace zchart
