#ifndef ZCHART_TESTS_SUPPORT_PLOT_BYTES_H
#define ZCHART_TESTS_SUPPORT_PLOT_BYTES_H

#include <cstdint>
#include <string>

#include "io/buffered_output.h"
#include "plot/chart_frame.h"
#include "support/memory_streams.h"

namespace zchart {

// Collects what a plot writer writes.
template <typename Write>
std::string plotBytes(Write write) {
  std::string bytes;
  MemorySink sink(bytes);
  BufferedOutput output(sink);
  write(output);
  output.close();
  return bytes;
}

// The chart frame that every plot file at `resolution` begins with.
inline std::string chartFrameBytes(std::int16_t resolution) {
  return plotBytes([&](BufferedOutput& output) { writeChartFrame(output, resolution); });
}

}  // namespace zchart

#endif
