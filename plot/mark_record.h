#ifndef ZCHART_PLOT_MARK_RECORD_H
#define ZCHART_PLOT_MARK_RECORD_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/buffered_output.h"
#include "plot/point_mapping.h"

namespace zchart {

// One line: select the pen, move to the corner, outline the square.
void writeMarkRecord(BufferedOutput& plotFile, std::int16_t penNumber, MarkCorner corner);

// The records of marks 0 to corners.size() - 1 in turn, mark i in pen
// penNumbers[i] at corners[i]; the spans have one size.
void writeMarkRecords(BufferedOutput& plotFile, std::span<const std::int16_t> penNumbers,
                      std::span<const MarkCorner> corners);

}  // namespace zchart

#endif
