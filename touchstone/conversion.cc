#include "touchstone/conversion.h"

#include <cmath>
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
std::optional<SweepSummary> scanSweep(const SourceOpener& openSource,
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
  for (;;) {
    RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) return summary;
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      noteFaultyRecord(outcome, report);
      return std::nullopt;
    }
    if (summary.count == 0) summary.firstHz = outcome.record.frequencyHz;
    summary.lastHz = outcome.record.frequencyHz;
    ++summary.count;
  }
}

void noteLeftOut(double frequencyHz, LeftOutFrequency::Reason reason, ConversionReport& report) {
  if (report.leftOutCount < ConversionReport::kListedLeftOut) {
    report.leftOut[report.leftOutCount] = LeftOutFrequency{frequencyHz, reason};
  }
  ++report.leftOutCount;
}

PenPlan choosePenPlan(const ConversionSettings& settings, const SweepSummary& sweep) {
  if (settings.matchThresholdDb) return PenPlan::returnLoss(*settings.matchThresholdDb);
  if (settings.bandEdgesHz) return PenPlan::bandEdges(*settings.bandEdgesHz);
  return PenPlan::equalBands(sweep.firstHz, sweep.lastHz, sweep.count);
}

}  // namespace

bool needsTwoPasses(const ConversionSettings& settings) {
  return !settings.bandEdgesHz && !settings.matchThresholdDb;
}

ConversionReport convertTouchstone(const SourceOpener& openSource, const SinkOpener& openSink,
                                   const ConversionSettings& settings) {
  ConversionReport report;
  std::optional<SweepSummary> scanned;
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
  const PenPlan pens = choosePenPlan(settings, scanned.value_or(SweepSummary{}));
  DataFileWriter writer(*sink);
  writer.writeHeader(chartReference, pens.legendWords());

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
    if (seen.count == 0) seen.firstHz = frequencyHz;
    seen.lastHz = frequencyHz;
    ++seen.count;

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
  if (report.outcome == Outcome::Converted && scanned && !(*scanned == seen)) {
    report.outcome = Outcome::InputChanged;
  }
  if (!writer.close() && report.outcome == Outcome::Converted) {
    report.outcome = Outcome::OutputFailed;
  }
  return report;
}

}  // namespace zchart::touchstone
