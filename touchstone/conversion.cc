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
std::optional<ScannedSweep> scanSweep(const SourceOpener& openSource,
                                      const ConversionSettings& settings,
                                      ConversionReport& report) {
  const auto source = openSource();
  if (!source) {
    report.outcome = Outcome::InputUnopenable;
    return std::nullopt;
  }
  TouchstoneReader reader(*source, settings.portCountFromName);
  if (!startReading(reader, settings, report)) return std::nullopt;
  SweepSummary summary;
  SpacingTracker spacing;
  for (;;) {
    RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) return ScannedSweep{summary, spacing.logarithmic(summary)};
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
  TouchstoneReader reader(*source, settings.portCountFromName);
  if (!startReading(reader, settings, report)) return report;
  const NetworkDescription& network = reader.description();
  const auto port = static_cast<std::size_t>(settings.port - 1);
  const double reference = network.references[port];
  const double chartReference = settings.chartReference.value_or(reference);
  const auto chartReferenceSingle = static_cast<float>(chartReference);
  if (!(chartReferenceSingle > 0.0f) || !std::isfinite(chartReferenceSingle)) {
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

  PortImpedanceCalculator calculator(network.options.kind,
                                     static_cast<std::size_t>(network.portCount));
  SweepSummary seen;
  for (;;) {
    RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) break;
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      noteFaultyRecord(outcome, report);
      break;
    }
    const double frequencyHz = outcome.record.frequencyHz;
    seen.add(frequencyHz);

    const PortImpedance impedance =
        calculator.compute(outcome.record.matrix, network.references, port);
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
  if (report.outcome == Outcome::Converted && scanned && !(scanned->summary == seen)) {
    report.outcome = Outcome::InputChanged;
  }
  if (!writer.close() && report.outcome == Outcome::Converted) {
    report.outcome = Outcome::OutputFailed;
  }
  return report;
}

}  // namespace zchart::touchstone
