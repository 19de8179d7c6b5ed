#ifndef ZCHART_PLOT_POINT_MAPPING_H
#define ZCHART_PLOT_POINT_MAPPING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zchart {

// The lower left corner of a point's 2 by 2 mark, in plot units.
struct MarkCorner {
  std::int64_t x;
  std::int64_t y;
  friend bool operator==(const MarkCorner&, const MarkCorner&) = default;
};

// The corner of the mark of the impedance realPart + j·imaginaryPart's
// reflection coefficient against `referenceImpedance`: the centre lies at
// 100 times the coefficient, truncated toward zero. nullopt when the
// arithmetic cannot complete (a zero reference impedance, a non-finite
// normalised value or coefficient, or a coordinate beyond 64 bits).
std::optional<MarkCorner> mapPoint(float referenceImpedance, float realPart, float imaginaryPart);

// The plain path's batch mapping: maps point i, realParts[i] +
// j·imaginaryParts[i], into corners[i] as mapPoint does, in order, until one
// cannot be mapped; returns how many were (all of them when none fails).
// The spans have one size. Points are independent, so their arithmetic
// overlaps. (ProcessorPath::mapPoints is the run's.)
std::size_t mapPointsOneAtATime(float referenceImpedance, std::span<const float> realParts,
                                std::span<const float> imaginaryParts, std::span<MarkCorner> corners);

}  // namespace zchart

#endif
