#ifndef ZCHART_APP_COMMAND_LINE_H
#define ZCHART_APP_COMMAND_LINE_H

#include <span>

#include "app/console.h"
#include "app/standard_streams.h"

namespace zchart {

// The whole program for the arguments after its own name:
// <datafile> <hpglfile> [resolution]. Returns the exit status.
int runCommandLine(std::span<char* const> arguments, StandardStreams streams, Console& console);

}  // namespace zchart

#endif
