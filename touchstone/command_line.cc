/*
 * Turns the program's arguments into a CommandLine, or into one message saying what is wrong with
 * them. parseCommandLine walks the arguments in order, keeps operands as input paths and hands
 * list values to parsers that split them at commas; the first bad item or option ends the walk.
 * Rules that join several options wait until the walk is over, since options may come in any
 * order. No state outlives a call.
 */
#include "touchstone/command_line.h"

#include <cmath>
#include <utility>

#include "io/command_arguments.h"
#include "io/file_streams.h"
#include "io/quoted_bytes.h"
#include "touchstone/data_file_writer.h"
#include "touchstone/decimal_number.h"
#include "touchstone/file_name_ports.h"
#include "touchstone/hertz_units.h"
#include "touchstone/option_line.h"
#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

namespace {

// Six edges make seven bands, one for each pen after the chart's own.
constexpr std::size_t kMaxBandEdges = kTracePenCount - 1;

// An argument quoted for a message, cut as the file's tokens are.
std::string quoted(std::string_view argument) { return quotedBytes(argument, kShownBytes); }

}  // namespace

std::string shownArgument(std::string_view argument) { return shownBytes(argument, kShownBytes); }

namespace {

// A number followed by an optional frequency unit, in Hz.
std::optional<double> parseFrequency(std::string_view text) {
  // The unit is looked for in the normalised word, but the number is cut from the text as given,
  // by a length measured on that word. This needs both to have their bytes in the same places:
  // "2.4GHz" has six bytes, the unit takes three, and "2.4" is left to parse.
  const std::string lower = normalisedWord(text);
  const HertzUnit* unit = unitEnding(lower);
  if (!unit) return parseDecimalNumber(text);
  const auto value = parseDecimalNumber(text.substr(0, lower.size() - unit->name.size()));
  if (!value) return std::nullopt;
  return *value * unit->hertz;
}

}  // namespace

// Takes one item a turn from the front of the list. An empty item, as after a trailing comma, is
// not skipped but goes to parseFrequency like the others.
std::optional<std::vector<double>> parseBandEdges(std::string_view list, std::string& error) {
  std::vector<double> edges;
  for (;;) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto edge = parseFrequency(item);
    // Written as a negated comparison so that a NaN fails too. The finite check catches a number
    // that overflows once multiplied by its unit.
    if (!edge || !(*edge > 0.0) || !std::isfinite(*edge)) {
      error = "--bands: expected a frequency such as 2.4GHz, found " + quoted(item);
      return std::nullopt;
    }
    // Edges are compared and kept as rounded, not as given: two that differ only beyond
    // kBandEdgeDigits digits round to the same value and would leave an empty band between them.
    const double written = roundEdge(*edge, kBandEdgeDigits, Rounding::Nearest).hertz;
    if (!edges.empty() && !(written > edges.back())) {
      error = "--bands: expected ascending frequencies, apart in their first " +
              std::to_string(kBandEdgeDigits) + " significant digits";
      return std::nullopt;
    }
    edges.push_back(written);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // Counted only after the whole list is read, so a malformed item is reported before an excess of
  // edges.
  if (edges.size() > kMaxBandEdges) {
    error = "--bands: expected at most " + std::to_string(kMaxBandEdges) +
            " edges (seven bands, in pens 2 to 8)";
    return std::nullopt;
  }
  return edges;
}

// Unlike band edges, markers may come in any order, may repeat and may be at 0 Hz.
std::optional<std::vector<MarkerFrequency>> parseMarkerList(std::string_view list, std::string& error) {
  std::vector<MarkerFrequency> markers;
  for (;;) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const std::string word = normalisedWord(item);
    if (word == "start" || word == "stop") {
      // The kind alone says which end of the trace is meant; the 0.0 only fills the frequency's
      // place.
      markers.push_back({word == "start" ? MarkerFrequency::Kind::Start : MarkerFrequency::Kind::Stop, 0.0});
    } else {
      const auto hertz = parseFrequency(item);
      if (!hertz || !(*hertz >= 0.0) || !std::isfinite(*hertz)) {
        error = "--marker: expected a frequency such as 2.4GHz, or start or stop, found " + quoted(item);
        return std::nullopt;
      }
      markers.push_back({MarkerFrequency::Kind::Hertz, *hertz});
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (markers.size() > kMaxMarkers) {
    error = "--marker: expected at most " + std::to_string(kMaxMarkers) + " markers, found " +
            std::to_string(markers.size());
    return std::nullopt;
  }
  return markers;
}

namespace {

// One bad item refuses the whole list. Ports keep their order and repeats, so "2,1,2" gives three
// entries, and each counts as a trace later.
std::optional<std::vector<int>> parsePortList(std::string_view list) {
  std::vector<int> ports;
  for (;;) {
    const auto comma = list.find(',');
    const auto port = parseCount(list.substr(0, comma));
    if (!port || *port < 1) return std::nullopt;
    ports.push_back(*port);
    if (comma == std::string_view::npos) return ports;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

int portCountFor(const CommandLine& line, const std::string& path) {
  // Zero can only mean that --ports was absent, because parseCommandLine refuses counts below 1.
  return line.portCount > 0 ? line.portCount : portCountFromFileName(path);
}

CommandLineOutcome parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  CommandArguments reader(arguments);
  const auto fail = [](std::string message) { return CommandLineOutcome{std::nullopt, std::move(message)}; };
  // An option given again replaces its earlier value, while operands add up.
  while (const std::optional<CommandArgument> argument = reader.next()) {
    const std::string_view name = argument->text;
    if (argument->kind == CommandArgument::Kind::Operand) {
      line.inputPaths.emplace_back(name);
      continue;
    }
    const bool isFlag = name == "-h" || name == "--help" || name == "--ignore-port-impedance";
    // A new option with a value needs its name here and a branch of its own below; without the
    // branch it would be read as --match, which is the final else.
    const bool takesValue = name == "-o" || name == "--output" || name == "--port" || name == "--ports" ||
                            name == "--z0" || name == "--bands" || name == "--match" || name == "--marker" ||
                            name == "--markers";
    if (!isFlag && !takesValue) return fail("unknown option " + shownArgument(name));
    if (isFlag && argument->attached) return fail(std::string(name) + " takes no value");
    if (name == "-h" || name == "--help") {
      line.showHelp = true;
      // Help ends the walk at once, so neither later arguments nor the checks after the loop can
      // turn it into an error. A mistake before it is still reported first.
      return CommandLineOutcome{line, {}};
    }
    if (name == "--ignore-port-impedance") {
      line.portImpedanceComments = false;
      continue;
    }
    const auto text = reader.valueOf(*argument);
    if (!text) return fail(std::string(name) + " needs a value");
    if (name == "-o" || name == "--output") {
      // A later "-o -" also clears a path set by an earlier -o.
      line.outputPath = *text == kStandardStreamName ? std::nullopt : std::optional<std::string>(*text);
    } else if (name == "--port") {
      auto ports = parsePortList(*text);
      if (!ports) {
        return fail("--port: expected whole numbers from 1, separated by commas, found " + quoted(*text));
      }
      line.ports = std::move(*ports);
    } else if (name == "--ports") {
      const auto count = parseCount(*text);
      if (!count || *count < 1) return fail("--ports: expected a whole number from 1, found " + quoted(*text));
      line.portCount = *count;
    } else if (name == "--z0") {
      const auto ohms = parseDecimalNumber(*text);
      if (!ohms || !(*ohms > 0.0)) {
        return fail("--z0: expected a positive number of ohms, found " + quoted(*text));
      }
      // zchart reads Z0 in single precision.
      if (!isUsableReference(*ohms)) {
        return fail("--z0: expected ohms from 1.2e-38 to 3.4e38, which zchart reads, found " + quoted(*text));
      }
      line.settings.chartReference = *ohms;
    } else if (name == "--marker") {
      std::string error;
      auto markers = parseMarkerList(*text, error);
      if (!markers) return fail(error);
      line.settings.markers = std::move(*markers);
    } else if (name == "--markers") {
      if (text->empty() || *text == kStandardStreamName) {
        return fail("--markers needs the name of a file: standard output holds the data file");
      }
      line.markerPath = std::string(*text);
    } else if (name == "--bands") {
      std::string error;
      // The result goes straight into the settings, which is harmless on failure: the whole line
      // is then dropped for the error.
      line.settings.bandEdgesHz = parseBandEdges(*text, error);
      if (!line.settings.bandEdgesHz) return fail(error);
    } else {
      const auto decibels = parseDecimalNumber(*text);
      if (!decibels) return fail("--match: expected a return loss in dB, found " + quoted(*text));
      line.settings.matchThresholdDb = *decibels;
    }
  }
  if (line.inputPaths.empty()) return CommandLineOutcome{std::nullopt, "expected a Touchstone file"};
  if (line.markerPath && line.settings.markers.empty()) {
    return CommandLineOutcome{std::nullopt, "--markers needs --marker: the frequencies to read the traces at"};
  }
  if (line.settings.bandEdgesHz && line.settings.matchThresholdDb) {
    return CommandLineOutcome{std::nullopt, "--bands and --match exclude each other"};
  }
  // Every file is read at every port, so four files with "--port 1,2" make eight traces, one more
  // than kMaxTraces. Without --port the list holds port 1, and the product is the number of files.
  const std::size_t traces = line.inputPaths.size() * line.ports.size();
  if (traces > kMaxTraces) {
    return CommandLineOutcome{std::nullopt, "expected at most " + std::to_string(kMaxTraces) +
                                                " traces (pens 2 to 8), found " + std::to_string(traces)};
  }
  // Bands and a match threshold cannot both be set by this point, so the message names the one
  // that was given.
  if (traces > 1 && (line.settings.bandEdgesHz || line.settings.matchThresholdDb)) {
    return CommandLineOutcome{std::nullopt, std::string(line.settings.bandEdgesHz ? "--bands" : "--match") +
                                                " needs a single trace: with several, each trace has one pen"};
  }
  return CommandLineOutcome{std::move(line), {}};
}

}  // namespace zchart::touchstone
