// zchart-touchstone: writes the zchart data file of Touchstone files.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/exit_status.h"
#include "io/file_identity.h"
#include "io/file_streams.h"
#include "io/no_wildcards.h"
#include "io/standard_streams.h"
#include "touchstone/command_line.h"
#include "touchstone/conversion.h"
#include "touchstone/marker_table.h"
#include "touchstone/messages.h"
#include "touchstone/trace_words.h"

namespace {

using zchart::FileIdentity;
using zchart::FileSink;
using zchart::FileSource;
using namespace zchart::touchstone;

namespace status = zchart::exit_status;

// Which file each input is, once each is known to open; nullopt, with the
// reason said, when one does not, or cannot be read twice where it must.
std::optional<std::vector<FileIdentity>> identifyInputs(const CommandLine& line) {
  const std::size_t traceCount = line.inputPaths.size() * line.ports.size();
  const bool readsTwice = needsTwoReadings(traceCount, line.settings);
  std::vector<FileIdentity> identities;
  for (const std::string& path : line.inputPaths) {
    const auto source = zchart::openInputNamed(path);
    const std::optional<FileIdentity> identity = source ? source->identity() : std::nullopt;
    if (!identity) {
      reportUnopenableInput(path);
      return std::nullopt;
    }
    if (readsTwice && identity->kind != FileIdentity::Kind::RegularFile) {
      reportInputNotRegular(path, traceCount > 1);
      return std::nullopt;
    }
    identities.push_back(*identity);
  }
  return identities;
}

// Writing into a file being read would corrupt it, and, with a large
// input, read the program's own output back; emptying it before its second
// reading would destroy it.
bool outputIsAnInput(const CommandLine& line, const std::vector<FileIdentity>& inputs) {
  const std::optional<FileIdentity> output =
      line.outputPath ? zchart::identityOfPath(*line.outputPath) : FileSink::standardOutput().identity();
  // A terminal or device there may be where standard input reads from too,
  // and a pipe is no file that could be read again.
  if (!line.outputPath && output && output->kind != FileIdentity::Kind::RegularFile) return false;
  const std::vector<std::optional<FileIdentity>> known(inputs.begin(), inputs.end());
  return zchart::isOneOf(output, known);
}

// The marker file, written over an input, would destroy it.
bool markerFileIsAnInput(const CommandLine& line, const std::vector<FileIdentity>& inputs) {
  if (!line.markerPath) return false;
  const std::vector<std::optional<FileIdentity>> known(inputs.begin(), inputs.end());
  return zchart::isOneOf(zchart::identityOfPath(*line.markerPath), known);
}

// One trace for each file and port, in that order.
std::vector<TraceName> traceNames(const CommandLine& line) {
  std::vector<TraceName> names;
  for (const std::string& path : line.inputPaths) {
    for (const int port : line.ports) names.push_back(TraceName{path, port});
  }
  return names;
}

std::vector<TraceInput> traceInputs(const CommandLine& line, const std::vector<TraceName>& names) {
  const std::vector<std::string> words = traceWords(names);
  std::vector<TraceInput> traces;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = names[i].path;
    const auto openSource = [path]() -> std::unique_ptr<zchart::ByteSource> {
      auto source = zchart::openInputNamed(path);
      if (!source) return nullptr;
      return std::make_unique<FileSource>(std::move(*source));
    };
    // One trace for each port of a file, file by file.
    const std::size_t file = i / line.ports.size();
    traces.push_back(
        TraceInput{openSource, names[i].port, portCountFor(line, path), line.portImpedanceComments, words[i], file});
  }
  return traces;
}

zchart::touchstone::ChartReport writeChart(const CommandLine& line, const std::vector<TraceInput>& traces) {
  std::optional<FileSink> sink;
  const SinkOpener openSink = [&]() -> zchart::ByteSink* {
    auto opened = zchart::openOutputNamed(line.outputPath.value_or(std::string(zchart::kStandardStreamName)));
    if (!line.outputPath) return opened ? &sink.emplace(std::move(*opened)) : nullptr;
    if (!opened || !opened->discardContents()) return nullptr;
    opened->keepWholeLinesOnFailure();
    return &sink.emplace(std::move(*opened));
  };
  return convertTraces(traces, line.settings, openSink);
}

// The status of a run that got as far as the conversion.
int statusOf(const ChartReport& report) {
  using Outcome = ConversionReport::Outcome;
  switch (report.outcome) {
    case Outcome::Converted: return status::kDone;
    case Outcome::OutputUnopenable:
    case Outcome::OutputFailed: return status::kOutputIncomplete;
    default: return status::kInputUnreadable;
  }
}

// Every trace's markers, marker by marker, as one table: to standard error,
// or into the marker file.
int writeMarkerTable(const CommandLine& line, const std::vector<TraceName>& names, const ChartReport& report) {
  const std::vector<std::string> words = traceWords(names);
  std::vector<MarkerReadout> rows;
  for (std::size_t m = 0; m < line.settings.markers.size(); ++m) {
    for (std::size_t i = 0; i < report.traces.size(); ++i) {
      const MarkerOutcome& outcome = report.traces[i].markers[m];
      if (!outcome.sample) {
        reportMarkerRefusal(names[i], m, line.settings.markers[m], *outcome.refusal);
        return status::kInputUnreadable;
      }
      MarkerReadout row = readoutOf(*outcome.sample, report.chartReference);
      row.marker = static_cast<int>(m + 1);
      row.trace = words[i];
      row.pen = report.traces[i].markerPens[m];
      rows.push_back(std::move(row));
    }
  }
  if (!line.markerPath) {
    reportMarkerTable(markerTableText(rows, report.chartReference));
    return status::kDone;
  }
  const std::string table = markerTableFile(rows, report.chartReference);
  auto sink = FileSink::openForWriting(*line.markerPath);
  if (!sink || !sink->discardContents()) {
    reportMarkerFileFailure(*line.markerPath, false);
    return status::kOutputIncomplete;
  }
  const bool written = sink->writeAll(std::span<const char>(table.data(), table.size()));
  if (!sink->close() || !written) {
    reportMarkerFileFailure(*line.markerPath, true);
    return status::kOutputIncomplete;
  }
  return status::kDone;
}

}  // namespace

int main(int argc, char** argv) {
  zchart::prepareStandardStreams();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLineOutcome parsed = parseCommandLine(arguments);
  if (!parsed.commandLine) {
    reportCommandLineError(parsed.error);
    return status::kCommandLine;
  }
  const CommandLine& line = *parsed.commandLine;
  if (line.showHelp) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return status::kDone;
  }
  const std::optional<std::vector<FileIdentity>> inputs = identifyInputs(line);
  if (!inputs) return status::kInputUnreadable;
  if (outputIsAnInput(line, *inputs)) {
    reportOutputIsInput(line.outputPath);
    return status::kCommandLine;
  }
  if (markerFileIsAnInput(line, *inputs)) {
    reportOutputIsInput(line.markerPath);
    return status::kCommandLine;
  }
  const std::vector<TraceName> names = traceNames(line);
  const ChartReport report = writeChart(line, traceInputs(line, names));
  reportChart(names, line, report);
  if (statusOf(report) != status::kDone || line.settings.markers.empty()) return statusOf(report);
  return writeMarkerTable(line, names, report);
}
