#include "plot/point_mapping.h"

#include "plot/extended_arithmetic.h"
#include "plot/point_mapping_arithmetic.h"
#if defined(__SSE2__)
#include "plot/screened_corner_pair.h"
#endif
#include "plot/screened_corner_quad.h"

namespace zchart {

namespace {

// Double arithmetic decides nearly every corner; the rest take `Extended`.
bool mapOnePoint(float referenceImpedance, float realPart, float imaginaryPart, MarkCorner& corner) {
  if constexpr (detail::kDoubleRoundsEachOperation) {
    // A zero reference impedance makes r or x infinite or NaN, which the
    // screen leaves to the full computation.
    if (detail::screenedMarkCorner(realPart / referenceImpedance, imaginaryPart / referenceImpedance, corner)) {
      return true;
    }
  }
  const auto exact = detail::mapPointIn<Extended>(referenceImpedance, realPart, imaginaryPart);
  if (exact) corner = *exact;
  return exact.has_value();
}

#if ZCHART_MAPS_FOUR_AT_ONCE
// Maps points from `first` on four at a time while four remain; returns
// where it stopped: the end of the last four, or the first point that
// cannot be mapped.
ZCHART_AVX std::size_t mapPointsFourAtOnce(float referenceImpedance, std::span<const float> realParts,
                                           std::span<const float> imaginaryParts, std::span<MarkCorner> corners) {
  std::size_t i = 0;
  for (; i + 4 <= realParts.size(); i += 4) {
    if (detail::screenedMarkCornerQuad(referenceImpedance, &realParts[i], &imaginaryParts[i], &corners[i])) continue;
    // At least one of the four is left to the full computation.
    for (std::size_t k = i; k < i + 4; ++k) {
      if (!mapOnePoint(referenceImpedance, realParts[k], imaginaryParts[k], corners[k])) return k;
    }
  }
  return i;
}
#endif

}  // namespace

#if ZCHART_MAPS_FOUR_AT_ONCE
bool detail::mapsFourAtOnce() {
  static const bool supported = __builtin_cpu_supports("avx");
  return supported;
}
#endif

std::optional<MarkCorner> mapPoint(float referenceImpedance, float realPart, float imaginaryPart) {
  MarkCorner corner;
  if (!mapOnePoint(referenceImpedance, realPart, imaginaryPart, corner)) return std::nullopt;
  return corner;
}

std::size_t mapPoints(float referenceImpedance, std::span<const float> realParts,
                      std::span<const float> imaginaryParts, std::span<MarkCorner> corners) {
  std::size_t i = 0;
#if ZCHART_MAPS_FOUR_AT_ONCE
  if (detail::kDoubleRoundsEachOperation && detail::mapsFourAtOnce()) {
    i = mapPointsFourAtOnce(referenceImpedance, realParts, imaginaryParts, corners);
    if (i < realParts.size() - realParts.size() % 4) return i;
  }
#endif
#if defined(__SSE2__)
  if constexpr (detail::kDoubleRoundsEachOperation) {
    for (; i + 2 <= realParts.size(); i += 2) {
      if (detail::screenedMarkCornerPair(referenceImpedance, &realParts[i], &imaginaryParts[i], &corners[i])) {
        continue;
      }
      // At least one of the two is left to the full computation.
      if (!mapOnePoint(referenceImpedance, realParts[i], imaginaryParts[i], corners[i])) return i;
      if (!mapOnePoint(referenceImpedance, realParts[i + 1], imaginaryParts[i + 1], corners[i + 1])) return i + 1;
    }
  }
#endif
  for (; i < realParts.size(); ++i) {
    if (!mapOnePoint(referenceImpedance, realParts[i], imaginaryParts[i], corners[i])) return i;
  }
  return realParts.size();
}

}  // namespace zchart
