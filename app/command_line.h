#ifndef ZCHART_APP_COMMAND_LINE_H
#define ZCHART_APP_COMMAND_LINE_H

#include <span>

#include "app/console.h"
#include "io/file_streams.h"

namespace zchart {

// Where the console may go: standard output, or standard error when the
// plot file is standard output.
struct StandardStreams {
  FileSink& output;
  FileSink& error;
};

// The whole program for the arguments after its own name:
// <datafile> <hpglfile> [resolution]. Returns the exit status.
int runCommandLine(std::span<char* const> arguments, StandardStreams streams, Console& console);

}  // namespace zchart

#endif
