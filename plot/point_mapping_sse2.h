#ifndef ZCHART_PLOT_POINT_MAPPING_SSE2_H
#define ZCHART_PLOT_POINT_MAPPING_SSE2_H

#include <cstddef>
#include <span>

#include "plot/point_mapping.h"

#if defined(__SSE2__)

namespace zchart {

// The SSE2 path's batch mapping: as mapPointsOneAtATime, the double screen
// taking two points at a time. SSE2 is every x86-64 processor's baseline,
// so this needs no target attribute.
std::size_t mapPointsInPairs(float referenceImpedance, std::span<const float> realParts,
                             std::span<const float> imaginaryParts, std::span<MarkCorner> corners);

}  // namespace zchart

#endif

#endif
