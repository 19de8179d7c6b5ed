#include "plot/point_mapping.h"

#include "io/instruction_level.h"
#include "plot/extended_arithmetic.h"
#include "plot/point_mapping_arithmetic.h"
#if defined(__SSE2__)
#include "plot/screened_corner_pair.h"
#endif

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

std::size_t mapPoints(float referenceImpedance, std::span<const float> realParts,
                      std::span<const float> imaginaryParts, std::span<MarkCorner> corners) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (detail::kDoubleRoundsEachOperation && instructionLevel() >= InstructionLevel::Sse2) {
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
