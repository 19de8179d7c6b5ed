#include "touchstone/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "touchstone/data_file_writer.h"
#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

namespace {

using Outcome = ConversionReport::Outcome;

struct SweepSummary {
  double firstHz = 0.0;
  double lastHz = 0.0;
  std::uint64_t count = 0;
  friend bool operator==(const SweepSummary&, const SweepSummary&) = default;

  void add(double frequencyHz) {
    if (count == 0) firstHz = frequencyHz;
    lastHz = frequencyHz;
    ++count;
  }
};

// The smallest and largest steps between neighbouring frequencies, in hertz
// and as logarithms of their ratios: the spacing whose steps vary less is
// the sweep's.
class SpacingTracker {
 public:
  void add(double frequencyHz) {
    if (seen_) {
      note(frequencyHz - previousHz_, smallestStep_, largestStep_);
      if (previousHz_ > 0.0) note(std::log(frequencyHz / previousHz_), smallestRatio_, largestRatio_);
    }
    previousHz_ = frequencyHz;
    seen_ = true;
  }
  bool logarithmic(const SweepSummary& sweep) const {
    if (!(sweep.firstHz > 0.0) || sweep.count < 3) return false;
    return spread(smallestRatio_, largestRatio_) < spread(smallestStep_, largestStep_);
  }

 private:
  static void note(double step, double& smallest, double& largest) {
    smallest = std::min(smallest, step);
    largest = std::max(largest, step);
  }
  static double spread(double smallest, double largest) { return (largest - smallest) / largest; }

  bool seen_ = false;
  double previousHz_ = 0.0;
  double smallestStep_ = INFINITY;
  double largestStep_ = 0.0;
  double smallestRatio_ = INFINITY;
  double largestRatio_ = 0.0;
};

struct ScannedSweep {
  SweepSummary summary;
  bool logarithmic = false;
  // The port's reference at the first frequency; nullopt when it is not
  // positive.
  std::optional<double> reference;
};

// Reads the header and checks the port; false with the report filled in
// when the conversion cannot go on.
bool startReading(TouchstoneReader& reader, const ConversionSettings& settings,
                  ConversionReport& report) {
  if (auto problem = reader.readHeader()) {
    report.outcome = Outcome::InputFaulty;
    report.problem = std::move(problem);
    return false;
  }
  report.portCount = reader.description().portCount;
  if (settings.port < 1 || settings.port > report.portCount) {
    report.outcome = Outcome::PortOutOfRange;
    return false;
  }
  return true;
}

void noteFaultyRecord(RecordOutcome& outcome, ConversionReport& report) {
  report.outcome = Outcome::InputFaulty;
  report.problem = std::move(outcome.problem);
}

// The first reading: only frequencies, to fix the bands.
// The port's reference at the first frequency, the real part of its port
// impedance where the file gives them; nullopt when that is not positive.
// Notes in `report` whether the file gives them.
std::optional<double> portReference(const TouchstoneReader& reader, const RecordOutcome& first, std::size_t port,
                                    ConversionReport& report) {
  if (first.kind != RecordOutcome::Kind::Record || first.record.portImpedances.empty()) {
    return reader.description().references[port];
  }
  report.portImpedanceComments = true;
  report.firstPortImpedance = first.record.portImpedances[port];
  const double real = report.firstPortImpedance.real();
  if (!(real > 0.0)) return std::nullopt;
  return real;
}

std::optional<ScannedSweep> scanSweep(const SourceOpener& openSource,
                                      const ConversionSettings& settings,
                                      ConversionReport& report) {
  const auto source = openSource();
  if (!source) {
    report.outcome = Outcome::InputUnopenable;
    return std::nullopt;
  }
  TouchstoneReader reader(*source, settings.portCountFromName, settings.portImpedanceComments);
  if (!startReading(reader, settings, report)) return std::nullopt;
  SweepSummary summary;
  SpacingTracker spacing;
  std::optional<double> reference;
  for (bool isFirst = true;; isFirst = false) {
    RecordOutcome outcome = reader.readRecord();
    if (isFirst) reference = portReference(reader, outcome, static_cast<std::size_t>(settings.port - 1), report);
    if (outcome.kind == RecordOutcome::Kind::End) return ScannedSweep{summary, spacing.logarithmic(summary), reference};
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      noteFaultyRecord(outcome, report);
      return std::nullopt;
    }
    summary.add(outcome.record.frequencyHz);
    spacing.add(outcome.record.frequencyHz);
  }
}

void noteLeftOut(double frequencyHz, LeftOutFrequency::Reason reason, ConversionReport& report) {
  if (report.leftOutCount < ConversionReport::kListedLeftOut) {
    report.leftOut[report.leftOutCount] = LeftOutFrequency{frequencyHz, reason};
  }
  ++report.leftOutCount;
}

PenPlan choosePenPlan(const ConversionSettings& settings, const ScannedSweep& sweep) {
  if (settings.matchThresholdDb) return PenPlan::returnLoss(*settings.matchThresholdDb);
  if (settings.bandEdgesHz) return PenPlan::bandEdges(*settings.bandEdgesHz);
  return PenPlan::sweepBands(SweepShape{sweep.summary.firstHz, sweep.summary.lastHz,
                                        sweep.summary.count, sweep.logarithmic});
}

// Legend entry 1 labels pen 1, the chart's own: its reference.
std::string referenceWord(double chartReference) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, chartReference).ptr;
  // "Z0=" and "ohm" take 6 bytes.
  if (static_cast<std::size_t>(end - text) + 6 > kMaxLegendWordBytes) {
    end = std::to_chars(text, text + sizeof text, chartReference, std::chars_format::general, 6).ptr;
  }
  return "Z0=" + std::string(text, end) + "ohm";
}


// Writes a point for every record the reader gives from here on, in the pen
// `pens` chooses, and notes what it leaves out in `report`.
void writeRecords(TouchstoneReader& reader, RecordOutcome first, std::size_t port, double chartReference,
                  const PenPlan& pens, DataFileWriter& writer, ConversionReport& report, SweepSummary& seen) {
  const NetworkDescription& network = reader.description();
  PortImpedanceCalculator calculator(network.options.kind,
                                     static_cast<std::size_t>(network.portCount));
  for (bool isFirst = true;; isFirst = false) {
    RecordOutcome outcome = isFirst ? std::move(first) : reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) break;
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      noteFaultyRecord(outcome, report);
      break;
    }
    const double frequencyHz = outcome.record.frequencyHz;
    seen.add(frequencyHz);

    const auto& portImpedances = outcome.record.portImpedances;
    const PortImpedance impedance =
        portImpedances.empty() ? calculator.compute(outcome.record.matrix, network.references, port)
                               : calculator.compute(outcome.record.matrix, portImpedances, port);
    if (impedance.kind == PortImpedance::Kind::Infinite) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::OpenCircuit, report);
      continue;
    }
    if (impedance.kind == PortImpedance::Kind::Unconvertible) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::Unconvertible, report);
      continue;
    }
    if (impedance.kind == PortImpedance::Kind::Overflow) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::Overflow, report);
      continue;
    }
    if (!isPlottable(chartReference, impedance.impedance)) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::TooLarge, report);
      continue;
    }
    const double magnitude = std::abs(impedance.reflection);
    if (magnitude > 1.0) {
      if (!report.firstActiveHz) {
        report.firstActiveHz = frequencyHz;
        report.firstActiveMagnitude = magnitude;
      }
      ++report.activeCount;
    }
    writer.writePoint(impedance.impedance, pens.penFor(frequencyHz, impedance.reflection));
    ++report.pointsWritten;
  }
  report.firstIgnoredKeyword = reader.firstIgnoredKeyword();
  report.ignoredKeywordCount = reader.ignoredKeywordCount();
  report.firstLaterOptionLine = reader.firstLaterOptionLine();
  report.laterOptionLineCount = reader.laterOptionLineCount();
}

ConversionSettings settingsOf(const TraceInput& trace) {
  ConversionSettings settings;
  settings.port = trace.port;
  settings.portCountFromName = trace.portCountFromName;
  settings.portImpedanceComments = trace.portImpedanceComments;
  return settings;
}

bool usable(double chartReference) {
  const auto single = static_cast<float>(chartReference);
  return single > 0.0f && std::isfinite(single);
}

}  // namespace

bool needsTwoPasses(const ConversionSettings& settings) {
  return !settings.bandEdgesHz && !settings.matchThresholdDb;
}

ConversionReport convertTouchstone(const SourceOpener& openSource, const SinkOpener& openSink,
                                   const ConversionSettings& settings) {
  ConversionReport report;
  std::optional<ScannedSweep> scanned;
  if (needsTwoPasses(settings)) {
    scanned = scanSweep(openSource, settings, report);
    if (!scanned) return report;
  }

  const auto source = openSource();
  if (!source) {
    report.outcome = Outcome::InputUnopenable;
    return report;
  }
  TouchstoneReader reader(*source, settings.portCountFromName, settings.portImpedanceComments);
  if (!startReading(reader, settings, report)) return report;
  const auto port = static_cast<std::size_t>(settings.port - 1);
  // Port Impedance comments follow a frequency's data: the first record
  // tells whether the file has them.
  RecordOutcome first = reader.readRecord();
  const std::optional<double> reference = portReference(reader, first, port, report);
  if (!reference && !settings.chartReference) {
    report.outcome = Outcome::ReferenceNotPositive;
    return report;
  }
  const double chartReference = settings.chartReference.value_or(reference.value_or(0.0));
  if (!usable(chartReference)) {
    report.outcome = Outcome::ReferenceUnusable;
    return report;
  }

  ByteSink* const sink = openSink();
  if (!sink) {
    report.outcome = Outcome::OutputUnopenable;
    return report;
  }
  report.outputStarted = true;
  const PenPlan pens = choosePenPlan(settings, scanned.value_or(ScannedSweep{}));
  std::array<std::string, kPenCount> words = pens.legendWords();
  words[0] = referenceWord(chartReference);
  DataFileWriter writer(*sink);
  writer.writeHeader(chartReference, words);

  SweepSummary seen;
  writeRecords(reader, std::move(first), port, chartReference, pens, writer, report, seen);
  if (report.outcome == Outcome::Converted && scanned && !(scanned->summary == seen)) {
    report.outcome = Outcome::InputChanged;
  }
  if (!writer.close() && report.outcome == Outcome::Converted) {
    report.outcome = Outcome::OutputFailed;
  }
  return report;
}

TracesReport convertTraces(const std::vector<TraceInput>& traces, const std::array<std::string, kPenCount>& words,
                           const SinkOpener& openSink, std::optional<double> chartReference) {
  TracesReport result;
  result.traces.resize(traces.size());
  const auto fail = [&](std::size_t trace) {
    result.failedTrace = trace;
    result.outcome = result.traces[trace].outcome;
    return result;
  };
  std::vector<SweepSummary> sweeps;
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const std::optional<ScannedSweep> scanned =
        scanSweep(traces[i].openSource, settingsOf(traces[i]), result.traces[i]);
    if (!scanned) return fail(i);
    if (!scanned->reference && i == 0 && !chartReference) {
      result.traces[i].outcome = Outcome::ReferenceNotPositive;
      return fail(i);
    }
    result.references.push_back(scanned->reference.value_or(NAN));
    sweeps.push_back(scanned->summary);
  }
  result.chartReference = chartReference.value_or(result.references.front());
  if (!usable(result.chartReference)) {
    result.traces.front().outcome = Outcome::ReferenceUnusable;
    return fail(0);
  }

  ByteSink* const sink = openSink();
  if (!sink) {
    result.outcome = Outcome::OutputUnopenable;
    return result;
  }
  result.outputStarted = true;
  std::array<std::string, kPenCount> header = words;
  header[0] = referenceWord(result.chartReference);
  DataFileWriter writer(*sink);
  writer.writeHeader(result.chartReference, header);
  for (std::size_t i = 0; i < traces.size(); ++i) {
    ConversionReport& report = result.traces[i];
    const auto source = traces[i].openSource();
    const ConversionSettings settings = settingsOf(traces[i]);
    SweepSummary seen;
    if (source) {
      TouchstoneReader reader(*source, settings.portCountFromName, settings.portImpedanceComments);
      if (startReading(reader, settings, report)) {
        const int pen = kFirstTracePen + static_cast<int>(i);
        writeRecords(reader, reader.readRecord(), static_cast<std::size_t>(traces[i].port - 1), result.chartReference,
                     PenPlan::singlePen(pen, header[static_cast<std::size_t>(pen - 1)]), writer, report, seen);
      }
    }
    result.pointsWritten += report.pointsWritten;
    // The first reading was sound: any fault now is a change of the file.
    if (!source || report.outcome != Outcome::Converted || !(seen == sweeps[i])) {
      report.outcome = Outcome::InputChanged;
      writer.close();
      return fail(i);
    }
  }
  if (!writer.close()) result.outcome = Outcome::OutputFailed;
  return result;
}

}  // namespace zchart::touchstone
