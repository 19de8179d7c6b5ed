// Every path's table, and the choice among them.
#include <algorithm>
#include <cstdlib>

#include "input/usual_record_lines.h"
#include "input/usual_record_lines_avx2.h"
#include "paths/processor_path.h"
#include "paths/target_attributes.h"
#include "plot/mark_record.h"
#include "plot/mark_writing_avx.h"
#include "plot/point_mapping.h"
#include "plot/point_mapping_sse2.h"

namespace zchart {

namespace {

// The tables are constexpr, so they are ready even for a caller that runs during static
// initialisation.
constexpr ProcessorPath kPlainPath{InstructionLevel::Plain, readShortRecordsByValues, false, mapPointsOneAtATime,
                                   writeMappedMarks};
#if defined(__SSE2__)
constexpr ProcessorPath kSse2Path{InstructionLevel::Sse2, readShortRecordsByValues, false, mapPointsInPairs,
                                  writeMappedMarks};
#endif
#if ZCHART_CARRIES_WIDE_PATHS
constexpr ProcessorPath kAvxPath{InstructionLevel::Avx, readShortRecordsByValues, false, mapPointsInPairs,
                                 writeMarksInOctets};
// The one table with readsLinesWhole set, so its reader is the one that gets the caller's
// LineShapes instead of null.
constexpr ProcessorPath kAvx2Path{InstructionLevel::Avx2, readUsualRecordLines, true, mapPointsInPairs,
                                  writeMarksInOctets};
#endif

// The path of a level this build carries.
const ProcessorPath& carriedPath(InstructionLevel level) {
  switch (level) {
#if ZCHART_CARRIES_WIDE_PATHS
    case InstructionLevel::Avx2: return kAvx2Path;
    case InstructionLevel::Avx: return kAvxPath;
#endif
#if defined(__SSE2__)
    case InstructionLevel::Sse2: return kSse2Path;
#endif
    default: return kPlainPath;
  }
}

}  // namespace

const ProcessorPath& processorPath(InstructionLevel level) {
  // std::min relies on the enumerators being declared from lowest to highest: Avx2 asked of a
  // processor that stops at Avx gives kAvxPath.
  return carriedPath(std::min(level, processorInstructionLevel()));
}

const ProcessorPath* choosePath(InstructionLevel offered, const char* forced) {
  if (forced == nullptr) return &processorPath(offered);
  const auto named = instructionLevelNamed(forced);
  // A variable that is set but empty also ends here, as it matches no name.
  if (!named) return nullptr;
  // With Avx offered, "sse2" lowers the path to Sse2, while "avx2" leaves it at Avx.
  return &processorPath(std::min(offered, *named));
}

const char* refusedForcedPath() {
  const char* const forced = std::getenv(kForcedPathVariable);
  return forced && !instructionLevelNamed(forced) ? forced : nullptr;
}

const ProcessorPath& runPath() {
  // Initialised once even when threads race to the first call; later changes to the environment
  // have no effect. The reference stays valid because every table has static storage.
  static const ProcessorPath& path = [] {
    const ProcessorPath* const chosen = choosePath(processorInstructionLevel(), std::getenv(kForcedPathVariable));
    return chosen ? *chosen : kPlainPath;
  }();
  return path;
}

}  // namespace zchart
