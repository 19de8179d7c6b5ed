#ifndef ZCHART_PLOT_MARK_WRITING_AVX_H
#define ZCHART_PLOT_MARK_WRITING_AVX_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "paths/processor_path.h"
#include "paths/target_attributes.h"

#if ZCHART_CARRIES_WIDE_PATHS

namespace zchart {

// The AVX path's ProcessorPath::writeMarksInPlace: eight points at a time
// through the single screen while eight remain, the rest through
// writeMappedMarks.
ZCHART_TARGET_AVX std::size_t writeMarksInOctets(const ProcessorPath& path, char*& out, float referenceImpedance,
                                                 std::span<const float> realParts,
                                                 std::span<const float> imaginaryParts,
                                                 std::span<const std::int16_t> penNumbers);

}  // namespace zchart

#endif

#endif
