#include "app/command_line.h"

#include <string>

#include "app/messages.h"
#include "app/resolution.h"
#include "app/run_sequence.h"
#include "io/file_streams.h"

namespace zchart {

namespace {

int cannotOpen(Console& console, std::string_view fileName) {
  console.print(messages::kCannotOpen);
  console.print(fileName);
  console.print(messages::kLineEnd);
  return kExitFailure;
}

}  // namespace

int runCommandLine(std::span<char* const> arguments, Console& console) {
  if (arguments.size() < 2) {
    console.print(messages::kUsage);
    return kExitSuccess;
  }
  const std::string dataFileName = arguments[0];
  const std::string plotFileName = arguments[1];

  auto dataFile = FileSource::open(dataFileName);
  if (!dataFile) return cannotOpen(console, dataFileName);
  auto plotFile = FileSink::create(plotFileName);
  if (!plotFile) {
    dataFile->close();
    return cannotOpen(console, plotFileName);
  }
  // A third argument counts only when it is the last one.
  const std::int16_t resolution = arguments.size() == 3 ? convertResolution(arguments[2]) : 1;
  return runSequence(*dataFile, *plotFile, plotFileName, resolution, console);
}

}  // namespace zchart
