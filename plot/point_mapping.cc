#include "plot/point_mapping.h"

#include "plot/extended_arithmetic.h"
#include "plot/point_mapping_arithmetic.h"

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

}  // namespace

std::optional<MarkCorner> mapPoint(float referenceImpedance, float realPart, float imaginaryPart) {
  MarkCorner corner;
  if (!mapOnePoint(referenceImpedance, realPart, imaginaryPart, corner)) return std::nullopt;
  return corner;
}

std::size_t mapPointsOneAtATime(float referenceImpedance, std::span<const float> realParts,
                                std::span<const float> imaginaryParts, std::span<MarkCorner> corners) {
  for (std::size_t i = 0; i < realParts.size(); ++i) {
    if (!mapOnePoint(referenceImpedance, realParts[i], imaginaryParts[i], corners[i])) return i;
  }
  return realParts.size();
}

}  // namespace zchart
