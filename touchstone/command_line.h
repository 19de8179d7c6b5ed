#ifndef ZCHART_TOUCHSTONE_COMMAND_LINE_H
#define ZCHART_TOUCHSTONE_COMMAND_LINE_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "touchstone/conversion.h"

namespace zchart::touchstone {

inline constexpr std::size_t kMaxTraces = 7;

struct CommandLine {
  bool showHelp = false;
  // "-" is standard input.
  std::vector<std::string> inputPaths;
  // The ports to look into, from 1, in each file.
  std::vector<int> ports{1};
  // --ports N, 0 when absent.
  int portCount = 0;
  // Standard output when absent ("-o -" too).
  std::optional<std::string> outputPath;
  // --markers: the marker file for zchart-svg; the table goes to standard
  // error when absent.
  std::optional<std::string> markerPath;
  // Whether "! Port Impedance" comments give the port references.
  bool portImpedanceComments = true;
  ChartSettings settings;
};

struct CommandLineOutcome {
  std::optional<CommandLine> commandLine;
  // What is wrong with the arguments when commandLine is absent.
  std::string error;
};

// Reads the arguments after the program name.
CommandLineOutcome parseCommandLine(std::span<const std::string_view> arguments);

// An argument as messages show it: as given when it is short and plain,
// else quoted, cut and escaped as a file's tokens are.
std::string shownArgument(std::string_view argument);

// "2.4GHz,2.5GHz", "2400e6,2.5e9": ascending frequencies in Hz, each with an
// optional unit Hz, kHz, MHz or GHz; nullopt with `error` set otherwise.
std::optional<std::vector<double>> parseBandEdges(std::string_view list, std::string& error);

// "2.4GHz,start,stop": up to kMaxMarkers frequencies as for --bands (each
// as given, not rounded), or a trace's first or last.
std::optional<std::vector<MarkerFrequency>> parseMarkerList(std::string_view list, std::string& error);

// The port count to read `path` with: --ports, else its .sNp name.
int portCountFor(const CommandLine& line, const std::string& path);

inline constexpr std::string_view kUsage =
    "usage: zchart-touchstone [-o DATAFILE] [--port N[,N...]] [--z0 OHMS]\n"
    "                         [--bands F1,F2,... | --match DB] [--ports N]\n"
    "                         [--ignore-port-impedance] [--marker F[,F...] [--markers FILE]]\n"
    "                         [--] FILE...\n"
    "Writes a zchart data file of the impedance seen into ports of Touchstone files\n"
    "(- is standard input), one trace for each file and port, in pens 2 to 8.\n"
    "--marker reads every trace at up to eight frequencies (start and stop: its first and last),\n"
    "into a table on standard error, or into the marker file --markers names for zchart-svg.\n";

}  // namespace zchart::touchstone

#endif
