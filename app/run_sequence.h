#ifndef ZCHART_APP_RUN_SEQUENCE_H
#define ZCHART_APP_RUN_SEQUENCE_H

#include <cstdint>
#include <string_view>

#include "app/console.h"
#include "io/byte_streams.h"

namespace zchart {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,
  // The run completed but the plot file could not be written or closed.
  kExitPlotFileLost = 255,
};

// Reads the data file and writes the plot file in one pass, reporting on
// the console; closes the data file, then the plot file, however the run
// ends. `plotFileName` is only for messages.
int runSequence(ByteSource& dataFile, ByteSink& plotFile, std::string_view plotFileName,
                std::int16_t resolution, Console& console);

}  // namespace zchart

#endif
