#ifndef ZCHART_PLOT_MARK_RECORD_H
#define ZCHART_PLOT_MARK_RECORD_H

#include <cstdint>

#include "io/buffered_output.h"
#include "plot/point_mapping.h"

namespace zchart {

// One line: select the pen, move to the corner, outline the square.
void writeMarkRecord(BufferedOutput& plotFile, std::int16_t penNumber, MarkCorner corner);

}  // namespace zchart

#endif
