#ifndef ZCHART_TOUCHSTONE_CONVERSION_H
#define ZCHART_TOUCHSTONE_CONVERSION_H

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "io/byte_streams.h"
#include "touchstone/pen_plan.h"
#include "touchstone/port_impedance.h"
#include "touchstone/source_position.h"
#include "touchstone/touchstone_reader.h"

namespace zchart::touchstone {

struct ConversionSettings {
  // The port to look into, from 1.
  int port = 1;
  // Z0 of the chart; the port's reference impedance when absent.
  std::optional<double> chartReference;
  // Band edges in Hz for PenPlan::bandEdges.
  std::optional<std::vector<double>> bandEdgesHz;
  // Return loss threshold for PenPlan::returnLoss.
  std::optional<double> matchThresholdDb;
  // The N of a ".sNp" name or --ports; 0 when unknown.
  int portCountFromName = 0;
  // Whether "! Port Impedance" comments give the port references.
  bool portImpedanceComments = true;
};

// Whether the settings need the whole sweep before the first record, and so
// a second reading of the input.
bool needsTwoPasses(const ConversionSettings& settings);

struct LeftOutFrequency {
  enum class Reason { OpenCircuit, Unconvertible, Overflow, TooLarge };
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
  bool outputStarted = false;
  std::uint64_t pointsWritten = 0;
  // The first left-out frequencies, and how many there were in all.
  std::array<LeftOutFrequency, kListedLeftOut> leftOut{};
  std::uint64_t leftOutCount = 0;
  // The first frequency with |Snn| > 1, and how many there were.
  std::optional<double> firstActiveHz;
  double firstActiveMagnitude = 0.0;
  std::uint64_t activeCount = 0;
  std::optional<IgnoredKeyword> firstIgnoredKeyword;
  std::uint64_t ignoredKeywordCount = 0;
  std::optional<SourcePosition> firstLaterOptionLine;
  std::uint64_t laterOptionLineCount = 0;
  // Whether the file's Port Impedance comments gave the references, and
  // the port's at the first frequency.
  bool portImpedanceComments = false;
  std::complex<double> firstPortImpedance;
};

// Opens the input afresh at each call; nullptr when it cannot be opened.
using SourceOpener = std::function<std::unique_ptr<ByteSource>()>;
// Opens the output, called at most once and only when the input is sound so
// far; nullptr when it cannot be opened.
using SinkOpener = std::function<ByteSink*()>;

// Converts a Touchstone file into a zchart data file. With two passes the
// first reads the whole input, so a faulty file writes nothing; with one,
// the output holds the header and every record before the fault.
ConversionReport convertTouchstone(const SourceOpener& openSource, const SinkOpener& openSink,
                                   const ConversionSettings& settings);

// One trace of a chart of several: a port of a file.
struct TraceInput {
  SourceOpener openSource;
  int port = 1;
  int portCountFromName = 0;
  bool portImpedanceComments = true;
};

struct TracesReport {
  // One report for each trace, in order; warnings and the fault of each.
  std::vector<ConversionReport> traces;
  ConversionReport::Outcome outcome = ConversionReport::Outcome::Converted;
  // The trace whose outcome is the run's, when it is not Converted and not
  // an output failure.
  std::size_t failedTrace = 0;
  bool outputStarted = false;
  std::uint64_t pointsWritten = 0;
  // Each trace's reference impedance as far as they were read, and the
  // chart's Z0.
  std::vector<double> references;
  double chartReference = 0.0;
};

// Writes several traces on one chart, trace k (from 0) in pen k + 2 with
// `words` as the legend (entry 1 is the chart's Z0, the first trace's
// reference unless `chartReference` is given). Every trace's file is read
// whole first, so a faulty one writes nothing; each is then read again.
TracesReport convertTraces(const std::vector<TraceInput>& traces, const std::array<std::string, kPenCount>& words,
                           const SinkOpener& openSink, std::optional<double> chartReference);

}  // namespace zchart::touchstone

#endif
