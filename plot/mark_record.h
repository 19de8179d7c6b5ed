#ifndef ZCHART_PLOT_MARK_RECORD_H
#define ZCHART_PLOT_MARK_RECORD_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/buffered_output.h"
#include "paths/processor_path.h"
#include "plot/point_mapping.h"

namespace zchart {

// The records of marks 0 to corners.size() - 1 in turn, mark i in pen
// penNumbers[i] at corners[i], each one line: select the pen, move to the
// corner, outline the square. The spans have one size, and the plot file's
// buffer holds at least one record: "SP", a pen, ";PU", two 64-bit
// coordinates, ",", ";ER2,2" and CR LF. (A record built from table pieces
// is short, padding included.)
inline constexpr std::size_t kLongestMarkRecord = 2 + 6 + 3 + 20 + 1 + 20 + 8;
void writeMarkRecords(BufferedOutput& plotFile, std::span<const std::int16_t> penNumbers,
                      std::span<const MarkCorner> corners);

// Maps point i, realParts[i] + j·imaginaryParts[i], as mapPoint does and
// writes its record in pen penNumbers[i], in order, until one cannot be
// mapped; returns how many were written. The spans have one size. The plot
// gets what mapPoint and then writeMarkRecords would give it, on any path.
std::size_t writeMarks(BufferedOutput& plotFile, const ProcessorPath& path, float referenceImpedance,
                       std::span<const float> realParts, std::span<const float> imaginaryParts,
                       std::span<const std::int16_t> penNumbers);

// The plainer paths' ProcessorPath::writeMarksInPlace: the points mapped a
// part at a time by path.mapPoints, then written.
std::size_t writeMappedMarks(const ProcessorPath& path, char*& out, float referenceImpedance,
                             std::span<const float> realParts, std::span<const float> imaginaryParts,
                             std::span<const std::int16_t> penNumbers);

}  // namespace zchart

#endif
