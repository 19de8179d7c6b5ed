#ifndef ZCHART_PATHS_PROCESSOR_PATH_H
#define ZCHART_PATHS_PROCESSOR_PATH_H

// The operations whose speed depends on the processor, one table per path.
// The path is chosen once, at start, from what the processor has; every
// path gives the same bytes, the faster ones only doing the same work with
// wider instructions. A caller hands the table on (the run takes the run's,
// a test any the processor runs), so nothing below the driver chooses.

#include <cstddef>
#include <cstdint>
#include <span>

#include "input/point_record.h"
#include "paths/instruction_level.h"
#include "plot/point_mapping.h"

namespace zchart {

struct LineShapes;

struct ProcessorPath {
  InstructionLevel level;
  // As DataFileReader::readBufferedPointRecords: fills the columns from
  // `taken` on, moves `taken` past what it read and returns how many
  // records. `shapes` is the reader's own when readsLinesWhole, else null.
  std::size_t (*readShortRecords)(LineShapes* shapes, const char*& taken, const char* last, PointColumns columns);
  bool readsLinesWhole;
  // As mapPoint, point by point, into corners[i] until one cannot be
  // mapped; returns how many were (all when none fails).
  std::size_t (*mapPoints)(float referenceImpedance, std::span<const float> realParts,
                           std::span<const float> imaginaryParts, std::span<MarkCorner> corners);
  // Maps and writes the marks of a batch into the room reserved for them
  // at `out`, as writeMarks does, and moves `out` past them; returns how
  // many were written. `path` is this path, for the operations it shares.
  std::size_t (*writeMarksInPlace)(const ProcessorPath& path, char*& out, float referenceImpedance,
                                   std::span<const float> realParts, std::span<const float> imaginaryParts,
                                   std::span<const std::int16_t> penNumbers);
};

// The path of `level`, lowered to the highest this build carries and this
// processor runs; so any level is safe to ask for.
const ProcessorPath& processorPath(InstructionLevel level);

// The path of `offered` lowered to the level `forced` names (see
// instructionLevelNamed), never raised past `offered`; null when `forced`
// names no level. A null `forced` leaves `offered`. Either way no higher
// than processorPath gives.
const ProcessorPath* choosePath(InstructionLevel offered, const char* forced);

// The environment variable that lowers the run's path, so that tests and
// benchmarks can run one binary on every path.
inline constexpr const char* kForcedPathVariable = "ZCHART_FORCE_PATH";

// The text of kForcedPathVariable when it names no path, else null. Every
// program that reads the path refuses such a run before it starts, so that
// a misspelt name never measures or tests another path.
const char* refusedForcedPath();

// The run's path: the processor's, lowered by kForcedPathVariable (the
// plainest when refusedForcedPath() is not null). Chosen on the first call.
const ProcessorPath& runPath();

}  // namespace zchart

#endif
