// zchart-touchstone: writes the zchart data file of a Touchstone file.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_streams.h"
#include "io/standard_streams.h"
#include "touchstone/command_line.h"
#include "touchstone/conversion.h"
#include "touchstone/trace_words.h"

namespace {

using zchart::FileSink;
using zchart::FileSource;
using namespace zchart::touchstone;

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

std::string hertz(double frequency) {
  const char* unit = "Hz";
  double scaled = frequency;
  if (frequency >= 1e9) {
    unit = "GHz";
    scaled = frequency / 1e9;
  } else if (frequency >= 1e6) {
    unit = "MHz";
    scaled = frequency / 1e6;
  } else if (frequency >= 1e3) {
    unit = "kHz";
    scaled = frequency / 1e3;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.9g %s", scaled, unit);
  return text;
}

const char* reasonText(LeftOutFrequency::Reason reason) {
  switch (reason) {
    case LeftOutFrequency::Reason::OpenCircuit: return "the reflection coefficient is 1, an infinite impedance";
    case LeftOutFrequency::Reason::Unconvertible: return "its matrix has no finite reflection coefficient";
    case LeftOutFrequency::Reason::Overflow: return "the impedance overflows";
    case LeftOutFrequency::Reason::TooLarge: return "the impedance is too large for the data file";
  }
  return "";
}

// `noteComments`: whether to say that the file's Port Impedance comments
// give its references, which is said once for each file.
void printWarnings(const std::string& input, const ConversionReport& report, int port, bool noteComments = true) {
  if (report.portImpedanceComments && noteComments) {
    std::fprintf(stderr,
                 "%s: note: its \"! Port Impedance\" comments give each frequency's port references, "
                 "which the impedances are computed against (--ignore-port-impedance takes the option "
                 "line's R instead)\n",
                 input.c_str());
  }
  const std::size_t listed = std::min<std::uint64_t>(report.leftOutCount, ConversionReport::kListedLeftOut);
  for (std::size_t i = 0; i < listed; ++i) {
    std::fprintf(stderr, "%s: warning: %s left out: %s\n", input.c_str(),
                 hertz(report.leftOut[i].frequencyHz).c_str(), reasonText(report.leftOut[i].reason));
  }
  if (report.leftOutCount > 0) {
    std::fprintf(stderr, "%s: warning: %llu %s left out in all\n", input.c_str(),
                 static_cast<unsigned long long>(report.leftOutCount),
                 report.leftOutCount == 1 ? "frequency" : "frequencies");
  }
  if (report.firstActiveHz) {
    std::fprintf(stderr,
                 "%s: warning: |S%d%d| = %.6g > 1 at %s (an active device or measurement noise); "
                 "%llu %s outside the chart's circle\n",
                 input.c_str(), port, port, report.firstActiveMagnitude,
                 hertz(*report.firstActiveHz).c_str(), static_cast<unsigned long long>(report.activeCount),
                 report.activeCount == 1 ? "point lies" : "points lie");
  }
  if (report.firstLaterOptionLine) {
    std::fprintf(stderr, "%s:%llu:%llu: warning: only the first option line counts: this one is skipped (%llu in all)\n",
                 input.c_str(), static_cast<unsigned long long>(report.firstLaterOptionLine->line),
                 static_cast<unsigned long long>(report.firstLaterOptionLine->column),
                 static_cast<unsigned long long>(report.laterOptionLineCount));
  }
  if (report.firstIgnoredKeyword) {
    const auto& keyword = *report.firstIgnoredKeyword;
    std::fprintf(stderr, "%s:%llu:%llu: warning: unknown keyword [%s] skipped (%llu in all)\n",
                 input.c_str(), static_cast<unsigned long long>(keyword.position.line),
                 static_cast<unsigned long long>(keyword.position.column), keyword.name.c_str(),
                 static_cast<unsigned long long>(report.ignoredKeywordCount));
  }
}

// `input` names the file as messages do; `port` is the trace's.
void printFailure(const std::string& input, int port, const std::string& output,
                  const ConversionReport& report) {
  using Outcome = ConversionReport::Outcome;
  switch (report.outcome) {
    case Outcome::Converted: return;
    case Outcome::InputUnopenable:
      std::fprintf(stderr, "zchart-touchstone: cannot open %s\n", shownArgument(input).c_str());
      return;
    case Outcome::InputFaulty:
      std::fprintf(stderr, "%s:%llu:%llu: %s\n", input.c_str(),
                   static_cast<unsigned long long>(report.problem->position.line),
                   static_cast<unsigned long long>(report.problem->position.column),
                   report.problem->message.c_str());
      break;
    case Outcome::PortOutOfRange:
      std::fprintf(stderr, "%s: --port %d is out of range: the file has %d port%s\n", input.c_str(),
                   port, report.portCount, report.portCount == 1 ? "" : "s");
      return;
    case Outcome::ReferenceUnusable:
      std::fprintf(stderr, "%s: the reference impedance is out of the data file's range\n", input.c_str());
      return;
    case Outcome::ReferenceNotPositive:
      std::fprintf(stderr,
                   "%s: port %d's impedance at the first frequency, %.9g%+.9gj ohm, has no positive real "
                   "part to be the chart's Z0: give one with --z0\n",
                   input.c_str(), port, report.firstPortImpedance.real(), report.firstPortImpedance.imag());
      return;
    case Outcome::InputChanged:
      // What was written is a whole reading of neither version.
      std::fprintf(stderr, "%s: the file changed between its two readings\n", input.c_str());
      return;
    case Outcome::OutputUnopenable:
      std::fprintf(stderr, "zchart-touchstone: cannot create %s\n", shownArgument(output).c_str());
      return;
    case Outcome::OutputFailed:
      std::fprintf(stderr, "zchart-touchstone: cannot write %s in full\n", output.c_str());
      return;
  }
  if (report.outputStarted) {
    std::fprintf(stderr, "zchart-touchstone: %s is incomplete: it holds the first %llu point%s only\n",
                 output.c_str(), static_cast<unsigned long long>(report.pointsWritten),
                 report.pointsWritten == 1 ? "" : "s");
  }
}

// "-" is standard input.
std::optional<FileSource> openInput(const std::string& path) {
  return path == "-" ? FileSource::standardInput() : FileSource::open(path);
}

std::string displayName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::optional<zchart::FileIdentity> identityOf(const std::string& path) {
  auto source = openInput(path);
  return source ? source->identity() : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  zchart::prepareStandardStreams();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLineOutcome parsed = parseCommandLine(arguments);
  if (!parsed.commandLine) {
    std::fprintf(stderr, "zchart-touchstone: %s\n%.*s", parsed.error.c_str(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return kFailure;
  }
  const CommandLine& line = *parsed.commandLine;
  if (line.showHelp) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return kSuccess;
  }
  const std::size_t traceCount = line.inputPaths.size() * line.ports.size();
  const bool readsTwice = traceCount > 1 || needsTwoPasses(line.settings);
  std::vector<zchart::FileIdentity> inputIdentities;
  for (const std::string& path : line.inputPaths) {
    const std::optional<zchart::FileIdentity> identity = identityOf(path);
    if (!identity) {
      std::fprintf(stderr, "zchart-touchstone: cannot open %s\n", shownArgument(displayName(path)).c_str());
      return kFailure;
    }
    if (readsTwice && identity->kind != zchart::FileIdentity::Kind::RegularFile) {
      std::fprintf(stderr,
                   traceCount > 1
                       ? "zchart-touchstone: %s is not a regular file: a chart of several traces reads "
                         "each file twice\n"
                       : "zchart-touchstone: %s is not a regular file: the default bands need the whole "
                         "sweep before the first record, so read a pipe with --bands or --match\n",
                   displayName(path).c_str());
      return kFailure;
    }
    inputIdentities.push_back(*identity);
  }
  const auto isInput = [&](const std::optional<zchart::FileIdentity>& identity) {
    return identity && std::find(inputIdentities.begin(), inputIdentities.end(), *identity) != inputIdentities.end();
  };
  // Writing into a file being read would corrupt it, and, with a large
  // input, read the program's own output back.
  const std::optional<zchart::FileIdentity> outputIdentity = FileSink::standardOutput().identity();
  if (!line.outputPath && outputIdentity && outputIdentity->kind == zchart::FileIdentity::Kind::RegularFile &&
      isInput(outputIdentity)) {
    std::fprintf(stderr, "zchart-touchstone: standard output is the input file: not overwritten\n");
    return kFailure;
  }

  const auto opener = [](const std::string& path) -> SourceOpener {
    return [path]() -> std::unique_ptr<zchart::ByteSource> {
      auto source = openInput(path);
      if (!source) return nullptr;
      return std::make_unique<FileSource>(std::move(*source));
    };
  };
  std::optional<FileSink> sink;
  bool outputIsInput = false;
  const SinkOpener openSink = [&]() -> zchart::ByteSink* {
    if (!line.outputPath) {
      sink.emplace(FileSink::standardOutput());
      return &*sink;
    }
    auto opened = FileSink::openForWriting(*line.outputPath);
    if (!opened) return nullptr;
    // Emptying an input before its second reading would destroy it.
    outputIsInput = isInput(opened->identity());
    if (outputIsInput || !opened->discardContents()) return nullptr;
    opened->keepWholeLinesOnFailure();
    sink.emplace(std::move(*opened));
    return &*sink;
  };
  const std::string output = line.outputPath.value_or("standard output");
  const auto refuseOutput = [&]() {
    std::fprintf(stderr, "zchart-touchstone: %s is the input file: not overwritten\n", line.outputPath->c_str());
    return kFailure;
  };

  if (traceCount == 1) {
    const std::string input = displayName(line.inputPaths.front());
    const ConversionReport report = convertTouchstone(opener(line.inputPaths.front()), openSink, line.settings);
    if (outputIsInput) return refuseOutput();
    printWarnings(input, report, line.settings.port);
    printFailure(input, line.settings.port, output, report);
    return report.outcome == ConversionReport::Outcome::Converted ? kSuccess : kFailure;
  }

  std::vector<TraceInput> traces;
  std::vector<TraceName> names;
  for (const std::string& path : line.inputPaths) {
    for (const int port : line.ports) {
      traces.push_back(TraceInput{opener(path), port, portCountFor(line, path), line.settings.portImpedanceComments});
      names.push_back(TraceName{path, port});
    }
  }
  std::array<std::string, kPenCount> words;
  words.fill("-");
  const std::vector<std::string> traceNames = traceWords(names);
  std::copy(traceNames.begin(), traceNames.end(), words.begin() + (kFirstTracePen - 1));
  const TracesReport report = convertTraces(traces, words, openSink, line.settings.chartReference);
  if (outputIsInput) return refuseOutput();
  for (std::size_t i = 0; i < report.traces.size(); ++i) {
    const std::string input = displayName(names[i].path);
    const std::string label = line.ports.size() > 1 ? input + " (port " + std::to_string(names[i].port) + ")" : input;
    const bool firstOfFile = std::none_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const TraceName& name) { return name.path == names[i].path; });
    printWarnings(label, report.traces[i], names[i].port, firstOfFile);
    // The chart's Z0 is only decided once every file has been read.
    if (report.outputStarted && !line.settings.chartReference && i > 0 && i < report.references.size() &&
        report.references[i] != report.chartReference) {
      std::fprintf(stderr,
                   "%s: warning: port %d's reference, %.9g ohm, is not the chart's Z0 of %.9g ohm: its "
                   "impedances are written in ohms and placed against %.9g ohm\n",
                   input.c_str(), names[i].port, report.references[i], report.chartReference,
                   report.chartReference);
    }
  }
  if (report.outcome == ConversionReport::Outcome::OutputUnopenable ||
      report.outcome == ConversionReport::Outcome::OutputFailed) {
    ConversionReport failure;
    failure.outcome = report.outcome;
    printFailure(displayName(names.front().path), names.front().port, output, failure);
  } else if (report.outcome != ConversionReport::Outcome::Converted) {
    const std::size_t failed = report.failedTrace;
    printFailure(displayName(names[failed].path), names[failed].port, output, report.traces[failed]);
  }
  return report.outcome == ConversionReport::Outcome::Converted ? kSuccess : kFailure;
}
