#include "plot/point_mapping_sse2.h"

#if defined(__SSE2__)

#include "plot/point_mapping_arithmetic.h"
#include "plot/screened_corner_pair.h"

namespace zchart {

std::size_t mapPointsInPairs(float referenceImpedance, std::span<const float> realParts,
                             std::span<const float> imaginaryParts, std::span<MarkCorner> corners) {
  // Where double is not rounded at each operation, the screen's proof does
  // not hold (see point_mapping_arithmetic.h): every point then goes alone.
  if (!detail::kDoubleRoundsEachOperation) return mapPointsOneAtATime(referenceImpedance, realParts, imaginaryParts, corners);
  std::size_t i = 0;
  for (; i + 2 <= realParts.size(); i += 2) {
    if (detail::screenedMarkCornerPair(referenceImpedance, &realParts[i], &imaginaryParts[i], &corners[i])) {
      continue;
    }
    // At least one of the two is left to the full computation.
    const std::size_t mapped = mapPointsOneAtATime(referenceImpedance, realParts.subspan(i, 2),
                                                   imaginaryParts.subspan(i, 2), corners.subspan(i, 2));
    if (mapped < 2) return i + mapped;
  }
  return i + mapPointsOneAtATime(referenceImpedance, realParts.subspan(i), imaginaryParts.subspan(i),
                                 corners.subspan(i));
}

}  // namespace zchart

#endif
