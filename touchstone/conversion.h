#ifndef ZCHART_TOUCHSTONE_CONVERSION_H
#define ZCHART_TOUCHSTONE_CONVERSION_H

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_streams.h"
#include "touchstone/marker_sampler.h"
#include "touchstone/pen_plan.h"
#include "touchstone/port_impedance.h"
#include "touchstone/source_position.h"
#include "touchstone/touchstone_reader.h"

namespace zchart::touchstone {

// How the chart is drawn, whatever its traces.
struct ChartSettings {
  // Z0 of the chart; the first trace's reference impedance when absent.
  std::optional<double> chartReference;
  // Band edges in Hz for PenPlan::bandEdges; a single trace only.
  std::optional<std::vector<double>> bandEdgesHz;
  // Return loss threshold for PenPlan::returnLoss; a single trace only.
  std::optional<double> matchThresholdDb;
  // The frequencies to read every trace at (--marker); none by default.
  std::vector<MarkerFrequency> markers;
};

// A trace of the chart: a port of a file.
struct TraceInput {
  // Opens the file afresh at each call; nullptr when it cannot be opened.
  std::function<std::unique_ptr<ByteSource>()> openSource;
  // The port to look into, from 1.
  int port = 1;
  // The N of a ".sNp" name or --ports; 0 when unknown.
  int portCountFromName = 0;
  // Whether "! Port Impedance" comments give the port references.
  bool portImpedanceComments = true;
  // The trace's legend word on a chart of several; a single trace is
  // drawn in the pens of its bands, which name themselves.
  std::string word;
  // Traces of one file (which open the same bytes and read them alike)
  // share its first reading; none for a trace that reads its own.
  std::optional<std::size_t> file;
};

// Whether the chart needs each file's whole sweep before its first record,
// and so a second reading of every input.
bool needsTwoReadings(std::size_t traceCount, const ChartSettings& settings);

struct LeftOutFrequency {
  // Unplaceable: zchart, reading the point back, could not place its mark.
  enum class Reason { OpenCircuit, Unconvertible, Overflow, Unplaceable };
  double frequencyHz;
  Reason reason;
};

struct ConversionReport {
  enum class Outcome {
    Converted,
    InputUnopenable,
    InputFaulty,       // `problem` says where and why
    PortOutOfRange,    // `portCount` holds the file's
    ReferenceUnusable, // Z0 is not a positive number in single precision
    ReferenceNotPositive, // the first port impedance has no positive real part
                          // to be Z0; `firstPortImpedance` holds it
    InputChanged,      // the second reading differs from the first
    OutputUnopenable,
    OutputFailed
  };
  static constexpr std::size_t kListedLeftOut = 10;

  Outcome outcome = Outcome::Converted;
  std::optional<InputProblem> problem;
  int portCount = 0;
  // The first left-out frequencies, and how many there were in all.
  std::array<LeftOutFrequency, kListedLeftOut> leftOut{};
  std::uint64_t leftOutCount = 0;
  // The first frequency with |Snn| above 1 by more than kActiveTolerance,
  // and how many there were: within it, |Snn| = 1 is taken to be a
  // lossless passive port whose data were rounded.
  static constexpr double kActiveTolerance = 1e-9;
  std::optional<double> firstActiveHz;
  double firstActiveMagnitude = 0.0;
  std::uint64_t activeCount = 0;
  // The open circuits (Snn = 1), drawn at the chart's open-circuit point as
  // the resistance `openCircuitResistance`: the first, and how many.
  std::optional<double> firstOpenCircuitHz;
  std::uint64_t openCircuitCount = 0;
  double openCircuitResistance = 0.0;
  std::optional<IgnoredKeyword> firstIgnoredKeyword;
  std::uint64_t ignoredKeywordCount = 0;
  std::optional<SourcePosition> firstLaterOptionLine;
  std::uint64_t laterOptionLineCount = 0;
  std::optional<SourcePosition> firstRepeatedFrequency;
  std::uint64_t repeatedFrequencyCount = 0;
  // Whether the file's Port Impedance comments gave the references, and
  // the port's at the first frequency.
  bool portImpedanceComments = false;
  std::complex<double> firstPortImpedance;
  // One for each marker of the chart once the trace is written, with the
  // trace's pen at the marker.
  std::vector<MarkerOutcome> markers;
  std::vector<int> markerPens;
  // Whether any port impedance of those comments differs from the option
  // line's R, so that the comments change what is computed.
  bool portImpedancesDifferFromR = false;
};

// Opens the output, called at most once and only when every input is
// sound so far; nullptr when it cannot be opened.
using SinkOpener = std::function<ByteSink*()>;

struct ChartReport {
  // One report for each trace, in order: the warnings of each, and the
  // fault of the one that failed.
  std::vector<ConversionReport> traces;
  ConversionReport::Outcome outcome = ConversionReport::Outcome::Converted;
  // The trace whose outcome is the run's, when it is not Converted and not
  // an output failure.
  std::size_t failedTrace = 0;
  bool outputStarted = false;
  std::uint64_t pointsWritten = 0;
  // Each trace's reference impedance as far as they were read; none where
  // its first port impedance has no positive real part.
  std::vector<std::optional<double>> references;
  // References within this share of the chart's Z0 are taken to be it:
  // against a reference off by a share d, a passive point's reflection
  // coefficient moves by at most d, so no mark moves by a hundredth of a
  // plot unit.
  static constexpr double kReferenceTolerance = 1e-4;
  double chartReference = 0.0;
};

// Writes the traces on one chart. A single trace is drawn in the pens of
// its bands (from the whole sweep, read first, unless --bands or --match
// fix them); trace k of several (from 0) in pen k + 2 with its word. Legend
// entry 1 is the chart's Z0, the first trace's reference unless one is
// given. When the files are read twice, every file is read whole first, so
// that a faulty one writes nothing, and any fault at the second reading is
// a change of the file; with one reading, the output holds the header and
// every record before the fault.
ChartReport convertTraces(const std::vector<TraceInput>& traces, const ChartSettings& settings,
                          const SinkOpener& openSink);

}  // namespace zchart::touchstone

#endif
