/*
 * Words the warnings and failures of a run and prints them to standard error. reportChart() is the
 * main path: it goes through the traces in order, has printWarnings() and printOtherReference()
 * tell what was odd about them, and ends with at most one account of why the run failed. The other
 * report functions serve single events outside that path, such as a bad command line or a marker
 * without a value. They hold no state and return nothing, so deciding whether to stop is left to
 * the caller.
 */
#include "touchstone/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/file_streams.h"
#include "io/quoted_bytes.h"
#include "touchstone/hertz_units.h"

namespace zchart::touchstone {

namespace {

using Outcome = ConversionReport::Outcome;

// Nine significant digits in the unit that unitFor() picks: with a unit of 1e9 hertz, 2450000000
// is written as 2.45 and the unit's name. The temporary string gives %s a terminated name and
// lives until snprintf() has returned.
std::string hertz(double frequency) {
  const HertzUnit& unit = unitFor(frequency);
  char text[48];
  std::snprintf(text, sizeof text, "%.9g %s", frequency / unit.hertz, std::string(unit.name).c_str());
  return text;
}

// A file as messages name it.
// Control bytes in a name are shown escaped, so that a name cannot drive the terminal.
std::string displayName(const std::string& path) {
  // The stream's placeholder name is replaced before escaping, so messages say "standard input" in
  // its stead.
  return shownFileName(path == zchart::kStandardStreamName ? "standard input" : path);
}

// The switch has no default, which lets a compiler warn when a reason is added without a text. The
// empty string is reached only by a value outside the enumeration.
const char* reasonText(LeftOutFrequency::Reason reason) {
  switch (reason) {
    case LeftOutFrequency::Reason::OpenCircuit: return "the reflection coefficient is 1, an infinite impedance";
    case LeftOutFrequency::Reason::Unconvertible: return "its matrix has no finite reflection coefficient";
    case LeftOutFrequency::Reason::Overflow: return "the impedance overflows";
    case LeftOutFrequency::Reason::Unplaceable:
      return "zchart could not place it (the impedance is too large for the data file or has no reflection "
             "coefficient against the chart's Z0)";
  }
  return "";
}

// `noteComments`: whether to say that the file's Port Impedance comments
// give its references, which is said once for each file.
void printWarnings(const std::string& input, const ConversionReport& report, int port, bool noteComments) {
  // The note is held back when the comments agree with the option line's R, since they then change
  // no result.
  if (report.portImpedanceComments && report.portImpedancesDifferFromR && noteComments) {
    std::fprintf(stderr,
                 "%s: note: its \"! Port Impedance\" comments give each frequency's port references, "
                 "which the impedances are computed against (--ignore-port-impedance takes the option "
                 "line's R instead)\n",
                 input.c_str());
  }
  // The details are read for kListedLeftOut frequencies at most, while leftOutCount goes on
  // counting. The total below therefore tells the reader whether the list was cut short.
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
  // A count above 0 requires firstOpenCircuitHz to be set, as it is dereferenced without a test.
  if (report.openCircuitCount > 0) {
    std::fprintf(stderr,
                 "%s: note: S%d%d = 1, an open circuit, at %llu %s from %s: drawn at the chart's open-circuit "
                 "point, as R = %.9g ohm\n",
                 input.c_str(), port, port, static_cast<unsigned long long>(report.openCircuitCount),
                 report.openCircuitCount == 1 ? "frequency" : "frequencies", hertz(*report.firstOpenCircuitHz).c_str(),
                 report.openCircuitResistance);
  }
  // The optional frequency decides whether the magnitude and count beside it mean anything. A
  // magnitude of 1.0000004 is printed as "1 + 4e-07", where six digits would have shown a plain 1.
  if (report.firstActiveHz) {
    // The excess over 1, which the magnitude's own digits could hide.
    std::fprintf(stderr,
                 "%s: warning: |S%d%d| = 1 + %.3g at %s (an active device or measurement noise); "
                 "%llu %s outside the chart's circle by more than %.0e\n",
                 input.c_str(), port, port, report.firstActiveMagnitude - 1.0,
                 hertz(*report.firstActiveHz).c_str(), static_cast<unsigned long long>(report.activeCount),
                 report.activeCount == 1 ? "point lies" : "points lie", ConversionReport::kActiveTolerance);
  }
  // These three warnings name the first place as file:line:column and give the total in the same
  // line, so a file with thousands of repeats still yields one message for each kind.
  if (report.firstLaterOptionLine) {
    std::fprintf(stderr, "%s:%llu:%llu: warning: only the first option line counts: this one is skipped (%llu in all)\n",
                 input.c_str(), static_cast<unsigned long long>(report.firstLaterOptionLine->line),
                 static_cast<unsigned long long>(report.firstLaterOptionLine->column),
                 static_cast<unsigned long long>(report.laterOptionLineCount));
  }
  if (report.firstRepeatedFrequency) {
    std::fprintf(stderr,
                 "%s:%llu:%llu: warning: this frequency repeats the one before it: its record is read as more "
                 "data at it (%llu in all)\n",
                 input.c_str(), static_cast<unsigned long long>(report.firstRepeatedFrequency->line),
                 static_cast<unsigned long long>(report.firstRepeatedFrequency->column),
                 static_cast<unsigned long long>(report.repeatedFrequencyCount));
  }
  if (report.firstIgnoredKeyword) {
    const auto& keyword = *report.firstIgnoredKeyword;
    std::fprintf(stderr, "%s:%llu:%llu: warning: unknown keyword [%s] skipped (%llu in all)\n",
                 input.c_str(), static_cast<unsigned long long>(keyword.position.line),
                 static_cast<unsigned long long>(keyword.position.column), keyword.name.c_str(),
                 static_cast<unsigned long long>(report.ignoredKeywordCount));
  }
}

// A trace whose reference is not the chart's Z0 is still written in ohms.
void printOtherReference(const std::string& input, int port, const std::optional<double>& reference,
                         const ConversionReport& report, double chartReference) {
  // The tolerance is relative to the chart's Z0, so the gap allowed at 75 ohm is one and a half
  // times that at 50 ohm.
  if (reference && std::fabs(*reference - chartReference) <= ChartReport::kReferenceTolerance * chartReference) {
    return;
  }
  if (reference) {
    std::fprintf(stderr,
                 "%s: warning: port %d's reference, %.9g ohm, is not the chart's Z0 of %.9g ohm: its "
                 "impedances are written in ohms and placed against %.9g ohm\n",
                 input.c_str(), port, *reference, chartReference, chartReference);
    return;
  }
  // Without a usable reference the measured impedance is shown instead. The + flag always prints
  // the sign of the imaginary part, so -3 and 4 come out as "-3+4j ohm".
  std::fprintf(stderr,
               "%s: warning: port %d's impedance at the first frequency, %.9g%+.9gj ohm, has no positive real "
               "part to be a reference: its impedances are written in ohms and placed against the chart's Z0 "
               "of %.9g ohm\n",
               input.c_str(), port, report.firstPortImpedance.real(), report.firstPortImpedance.imag(),
               chartReference);
}

// Whatever is not OutputUnopenable is reported as a partial write, so callers must pass one of the
// two output outcomes.
void printOutputFailure(Outcome outcome, const std::string& output) {
  if (outcome == Outcome::OutputUnopenable) {
    std::fprintf(stderr, "zchart-touchstone: cannot create %s\n", output.c_str());
  } else {
    std::fprintf(stderr, "zchart-touchstone: cannot write %s in full\n", output.c_str());
  }
}

// `input` names the file as messages do; `port` is the trace's.
void printFailure(const std::string& input, int port, const std::string& output, const ConversionReport& report,
                  const ChartReport& chart) {
  // The trace's own outcome picks the message, and `chart` serves only for the note on partial
  // output at the end. InputFaulty is the one case that goes on to that note; the others return.
  switch (report.outcome) {
    case Outcome::Converted: return;
    case Outcome::InputUnopenable:
      std::fprintf(stderr, "zchart-touchstone: cannot open %s\n", input.c_str());
      return;
    case Outcome::InputFaulty:
      // InputFaulty has to come with `problem` set, since position and message are read from it
      // unchecked.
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
    case Outcome::OutputFailed:
      printOutputFailure(report.outcome, output);
      return;
  }
  // A fault found before the output was started has left nothing incomplete, so the note is
  // skipped. After one point it reads "the first 1 point only".
  if (chart.outputStarted) {
    std::fprintf(stderr, "zchart-touchstone: %s is incomplete: it holds the first %llu point%s only\n",
                 output.c_str(), static_cast<unsigned long long>(chart.pointsWritten),
                 chart.pointsWritten == 1 ? "" : "s");
  }
}

}  // namespace

// A string_view need not end in a zero byte, hence the explicit lengths. No newline is added after
// the usage text.
void reportCommandLineError(std::string_view error) {
  std::fprintf(stderr, "zchart-touchstone: %.*s\n%.*s", static_cast<int>(error.size()), error.data(),
               static_cast<int>(kUsage.size()), kUsage.data());
}

void reportUnopenableInput(const std::string& path) {
  std::fprintf(stderr, "zchart-touchstone: cannot open %s\n",
               shownArgument(path == zchart::kStandardStreamName ? "standard input" : path).c_str());
}

// Both formats take a single %s, which lets them share one argument; a change to either must keep
// that.
void reportInputNotRegular(const std::string& path, bool severalTraces) {
  std::fprintf(stderr,
               severalTraces ? "zchart-touchstone: %s is not a regular file: a chart of several traces reads "
                               "each file twice\n"
                             : "zchart-touchstone: %s is not a regular file: the default bands need the whole "
                               "sweep before the first record, so read a pipe with --bands or --match\n",
               displayName(path).c_str());
}

// The temporary made by shownFileName() lasts until the whole fprintf() call is over, so its
// c_str() may be passed on directly.
void reportOutputIsInput(const std::optional<std::string>& outputPath) {
  std::fprintf(stderr, "zchart-touchstone: %s is the input file: not overwritten\n",
               outputPath ? shownFileName(*outputPath).c_str() : "standard output");
}

void reportMarkerRefusal(const TraceName& trace, std::size_t marker, const MarkerFrequency& frequency,
                         const MarkerRefusal& refusal) {
  const std::string input = displayName(trace.path);
  // A marker asked for as "start" or "stop" is named by that word, and one given as a number by
  // its frequency. The markers are counted from 0 here and from 1 in the message, so index 0 is
  // M1.
  const std::string where = frequency.kind == MarkerFrequency::Kind::Hertz ? hertz(frequency.hertz)
                            : frequency.kind == MarkerFrequency::Kind::Start ? std::string("start")
                                                                             : std::string("stop");
  // The reason decides which fields of the refusal are read: firstHz and lastHz for a marker
  // outside the sweep, atHz for a frequency without a coefficient.
  if (refusal.reason == MarkerRefusal::Reason::OutsideSweep) {
    std::fprintf(stderr, "%s: marker M%zu at %s is outside the sweep, %s to %s: no marker table is written\n",
                 input.c_str(), marker + 1, where.c_str(), hertz(refusal.firstHz).c_str(),
                 hertz(refusal.lastHz).c_str());
  } else {
    std::fprintf(stderr,
                 "%s: marker M%zu at %s has no value: %s has no reflection coefficient; no marker table is "
                 "written\n",
                 input.c_str(), marker + 1, where.c_str(), hertz(refusal.atHz).c_str());
  }
}

// Written by length and not as a format, so a percent sign in a trace word comes out unchanged.
void reportMarkerTable(std::string_view table) { std::fwrite(table.data(), 1, table.size(), stderr); }

void reportMarkerFileFailure(const std::string& path, bool created) {
  std::fprintf(stderr, created ? "zchart-touchstone: cannot write %s in full\n" : "zchart-touchstone: cannot create %s\n",
               shownArgument(path).c_str());
}

void reportChart(const std::vector<TraceName>& traces, const CommandLine& line, const ChartReport& report) {
  // traces[i] and report.traces[i] must describe the same trace, so `traces` needs at least as
  // many entries as the report.
  for (std::size_t i = 0; i < report.traces.size(); ++i) {
    const std::string input = displayName(traces[i].path);
    // With several ports the same file appears more than once, and the port tells its warnings
    // apart. printOtherReference() gets the plain name, as its text gives the port already.
    const std::string label =
        line.ports.size() > 1 ? input + " (port " + std::to_string(traces[i].port) + ")" : input;
    // Looks for the same path among the traces before this one. For files a, b, a it is true, true
    // and false, so a's note on its comments appears once.
    const bool firstOfFile = std::none_of(traces.begin(), traces.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const TraceName& name) { return name.path == traces[i].path; });
    printWarnings(label, report.traces[i], traces[i].port, firstOfFile);
    // The chart's Z0 is only decided once every file has been read.
    if (report.outputStarted && !line.settings.chartReference && i > 0 && i < report.references.size()) {
      // Reached only when no Z0 was set on the command line. The first trace is passed over, and
      // the bound on `i` covers a run that ended before each trace had a reference.
      printOtherReference(input, traces[i].port, report.references[i], report.traces[i], report.chartReference);
    }
  }
  const std::string output = shownFileName(line.outputPath.value_or("standard output"));
  // A failed output belongs to the run as a whole, so it is reported without reading failedTrace.
  if (report.outcome == Outcome::OutputUnopenable || report.outcome == Outcome::OutputFailed) {
    printOutputFailure(report.outcome, output);
  } else if (report.outcome != Outcome::Converted) {
    // failedTrace indexes both lists: `traces` for the name and port, the report for the outcome
    // and its details.
    const TraceName& failed = traces[report.failedTrace];
    printFailure(displayName(failed.path), failed.port, output, report.traces[report.failedTrace], report);
  }
}

}  // namespace zchart::touchstone
