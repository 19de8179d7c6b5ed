#ifndef ZCHART_PLOT_CHART_FRAME_H
#define ZCHART_PLOT_CHART_FRAME_H

#include <cstdint>
#include <string_view>

#include "io/buffered_output.h"

namespace zchart {

// Lines 1 to 9 of the plot file: the empty Smith chart with its scale
// labels, every circle and arc but the outer circle drawn with chords of
// `resolution` degrees.
void writeChartFrame(BufferedOutput& plotFile, std::int16_t resolution);

// Whether a legend record can carry `word` safely: the label terminator
// would end the label early and let the rest of the word reach the plotter
// as commands, and ESC starts device-control sequences.
bool isPlottableLegendWord(std::string_view word);

// The legend record of entry `entryNumber` (1 to 8): a square in that pen
// and the word beside it, in two columns of four rows below the chart.
void writeLegendRecord(BufferedOutput& plotFile, std::int16_t entryNumber,
                       std::string_view legendWord);

}  // namespace zchart

#endif
