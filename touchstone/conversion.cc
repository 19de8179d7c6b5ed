#include "touchstone/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "io/reading_digest.h"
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
// the sweep's. The logarithm keeps the ratios' order, so only the smallest
// and the largest ratio need theirs.
class SpacingTracker {
 public:
  void add(double frequencyHz) {
    if (seen_) {
      note(frequencyHz - previousHz_, smallestStep_, largestStep_);
      if (previousHz_ > 0.0) note(frequencyHz / previousHz_, smallestRatio_, largestRatio_);
    }
    previousHz_ = frequencyHz;
    seen_ = true;
  }
  bool logarithmic(const SweepSummary& sweep) const {
    if (!(sweep.firstHz > 0.0) || sweep.count < 3) return false;
    return spread(std::log(smallestRatio_), std::log(largestRatio_)) < spread(smallestStep_, largestStep_);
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
  // The logarithm of 1 is the 0 that no step falls below.
  double largestRatio_ = 1.0;
};

struct ScannedSweep {
  SweepSummary summary;
  // What the whole first reading read, for the second to be held to.
  std::optional<ReadingDigest> digest;
  bool logarithmic = false;
  // The port's reference at the first frequency; nullopt when it is not
  // positive.
  std::optional<double> reference;
  // What the reference of another port of the file takes.
  int portCount = 0;
  std::vector<double> references;
  std::vector<std::complex<double>> firstPortImpedances;
};

// Reads the header and checks the port; false with the report filled in
// when the conversion cannot go on.
bool startReading(TouchstoneReader& reader, int port, ConversionReport& report) {
  if (auto problem = reader.readHeader()) {
    report.outcome = Outcome::InputFaulty;
    report.problem = std::move(problem);
    return false;
  }
  report.portCount = reader.description().portCount;
  if (port < 1 || port > report.portCount) {
    report.outcome = Outcome::PortOutOfRange;
    return false;
  }
  return true;
}

void noteFaultyRecord(RecordOutcome& outcome, ConversionReport& report) {
  report.outcome = Outcome::InputFaulty;
  report.problem = std::move(outcome.problem);
}

// The port's reference at the first frequency, the real part of its port
// impedance where the file gives them; nullopt when that is not positive.
// Notes in `report` whether the file gives them.
std::optional<double> portReference(std::span<const double> references,
                                    std::span<const std::complex<double>> firstPortImpedances, std::size_t port,
                                    ConversionReport& report) {
  if (firstPortImpedances.empty()) return references[port];
  report.portImpedanceComments = true;
  report.firstPortImpedance = firstPortImpedances[port];
  const double real = report.firstPortImpedance.real();
  if (!(real > 0.0)) return std::nullopt;
  return real;
}

// The port impedances of a first record; none when it is no record.
std::span<const std::complex<double>> portImpedancesOf(const RecordOutcome& first) {
  if (first.kind != RecordOutcome::Kind::Record) return {};
  return first.record.portImpedances;
}

// A file opened for reading, its header read and its first record with it:
// Port Impedance comments follow a frequency's data, so the first record
// tells whether the file has them.
// Where the file is read twice, every byte is digested, so that the two
// readings can be held to each other whole.
struct Reading {
  std::unique_ptr<ByteSource> source;
  std::unique_ptr<DigestingSource> digesting;
  std::unique_ptr<TouchstoneReader> reader;
  RecordOutcome first;

  // The digest of the whole file, read to its end; nullopt when it cannot
  // be. Only of a digested reading.
  std::optional<ReadingDigest> wholeDigest() {
    if (!digesting->readToEnd()) return std::nullopt;
    return digesting->digest();
  }
};

std::optional<Reading> startTrace(const TraceInput& trace, ConversionReport& report, bool digested) {
  Reading reading{trace.openSource(), nullptr, nullptr, {}};
  if (!reading.source) {
    report.outcome = Outcome::InputUnopenable;
    return std::nullopt;
  }
  ByteSource* read = reading.source.get();
  if (digested) {
    reading.digesting = std::make_unique<DigestingSource>(*reading.source);
    read = reading.digesting.get();
  }
  reading.reader = std::make_unique<TouchstoneReader>(*read, trace.portCountFromName, trace.portImpedanceComments);
  if (!startReading(*reading.reader, trace.port, report)) return std::nullopt;
  reading.first = reading.reader->readRecord();
  return reading;
}

std::size_t portIndex(const TraceInput& trace) { return static_cast<std::size_t>(trace.port - 1); }

// The first of two readings: every frequency, for the bands and to hold the
// second reading to, and the port's reference.
std::optional<ScannedSweep> scanSweep(const TraceInput& trace, ConversionReport& report) {
  std::optional<Reading> reading = startTrace(trace, report, true);
  if (!reading) return std::nullopt;
  reading->reader->skipMatrices();
  ScannedSweep sweep;
  SpacingTracker spacing;
  const NetworkDescription& network = reading->reader->description();
  const auto firstPortImpedances = portImpedancesOf(reading->first);
  sweep.reference = portReference(network.references, firstPortImpedances, portIndex(trace), report);
  sweep.portCount = network.portCount;
  sweep.references = network.references;
  sweep.firstPortImpedances.assign(firstPortImpedances.begin(), firstPortImpedances.end());
  const auto add = [&](double frequencyHz) {
    sweep.summary.add(frequencyHz);
    spacing.add(frequencyHz);
  };
  RecordOutcome outcome = std::move(reading->first);
  if (outcome.kind == RecordOutcome::Kind::Record) add(outcome.record.frequencyHz);
  RecordRun run;
  while (outcome.kind == RecordOutcome::Kind::Record) {
    outcome = reading->reader->readRun(run);
    for (std::size_t i = 0; i < run.count; ++i) add(run.frequencyHz[i]);
  }
  if (outcome.kind == RecordOutcome::Kind::Failure) {
    noteFaultyRecord(outcome, report);
    return std::nullopt;
  }
  sweep.logarithmic = spacing.logarithmic(sweep.summary);
  sweep.digest = reading->wholeDigest();
  return sweep;
}

// The first reading of a file that another trace has read already, for
// this trace's port: what reading it again would find.
std::optional<ScannedSweep> sharedSweep(const ScannedSweep& file, const TraceInput& trace, ConversionReport& report) {
  report.portCount = file.portCount;
  if (trace.port < 1 || trace.port > report.portCount) {
    report.outcome = Outcome::PortOutOfRange;
    return std::nullopt;
  }
  ScannedSweep sweep = file;
  sweep.reference = portReference(file.references, file.firstPortImpedances, portIndex(trace), report);
  return sweep;
}

void noteLeftOut(double frequencyHz, LeftOutFrequency::Reason reason, ConversionReport& report) {
  if (report.leftOutCount < ConversionReport::kListedLeftOut) {
    report.leftOut[report.leftOutCount] = LeftOutFrequency{frequencyHz, reason};
  }
  ++report.leftOutCount;
}

PenPlan choosePenPlan(const ChartSettings& settings, const ScannedSweep& sweep) {
  if (settings.matchThresholdDb) return PenPlan::returnLoss(*settings.matchThresholdDb);
  if (settings.bandEdgesHz) return PenPlan::bandEdges(*settings.bandEdgesHz);
  return PenPlan::sweepBands(SweepShape{sweep.summary.firstHz, sweep.summary.lastHz,
                                        sweep.summary.count, sweep.logarithmic});
}

// Legend entry 1 labels pen 1, the chart's own: its reference, to six
// significant digits (the data file's Z0 keeps its whole value).
std::string referenceWord(double chartReference) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, chartReference, std::chars_format::general, 6).ptr;
  return "Z0=" + std::string(text, end) + "ohm";
}

// The trace being written: the port its records are looked into, the pens
// that mark them, the Z0 they are placed against, and the report that
// notes what is left out.
struct TraceBeingWritten {
  std::size_t port;
  const PenPlan& pens;
  double chartReference;
  ConversionReport& report;
  const std::vector<MarkerFrequency>& markers;
};

// Whether |s| is at most 1 + kActiveTolerance, told without a square root
// for most points: a rounded re² + im² of at most 1 leaves |s| within a few
// units in the last place of 1.
bool surelyPassive(std::complex<double> s) { return s.real() * s.real() + s.imag() * s.imag() <= 1.0; }

void noteIfActive(double frequencyHz, double magnitude, ConversionReport& report) {
  if (magnitude <= 1.0 + ConversionReport::kActiveTolerance) return;
  if (!report.firstActiveHz) {
    report.firstActiveHz = frequencyHz;
    report.firstActiveMagnitude = magnitude;
  }
  ++report.activeCount;
}

// Writes a point for every record of `reading` from its first on; the
// frequencies read and the number of points written are added to `seen`
// and `pointsWritten`.
void writeRecords(Reading& reading, const TraceBeingWritten& trace, DataFileWriter& writer, SweepSummary& seen,
                  std::uint64_t& pointsWritten) {
  TouchstoneReader& reader = *reading.reader;
  ConversionReport& report = trace.report;
  const NetworkDescription& network = reader.description();
  PortImpedanceCalculator calculator(network.options.kind,
                                     static_cast<std::size_t>(network.portCount));
  MarkerSampler markers(trace.markers);
  // A point for each frequency from the port's impedance there, against
  // `reference`.
  const auto writeAt = [&](double frequencyHz, const PortImpedance& impedance, std::complex<double> reference) {
    seen.add(frequencyHz);
    if (!trace.markers.empty()) {
      markers.add(frequencyHz, impedance.reflection, reference, impedance.kind != PortImpedance::Kind::Unconvertible);
    }
    if (impedance.kind == PortImpedance::Kind::Infinite) {
      // The chart's right end: the pen of a reflection coefficient of 1.
      if (!writer.writeOpenCircuit(trace.pens.penFor(frequencyHz, 1.0))) {
        noteLeftOut(frequencyHz, LeftOutFrequency::Reason::OpenCircuit, report);
        return;
      }
      if (report.openCircuitCount++ == 0) report.firstOpenCircuitHz = frequencyHz;
      report.openCircuitResistance = writer.openCircuitResistance().value_or(0.0f);
      ++pointsWritten;
      return;
    }
    if (impedance.kind == PortImpedance::Kind::Unconvertible) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::Unconvertible, report);
      return;
    }
    if (impedance.kind == PortImpedance::Kind::Overflow) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::Overflow, report);
      return;
    }
    // The pen of the point as drawn: its reflection coefficient against
    // the chart's Z0, which need not be the port's reference, where the
    // pen depends on it.
    const std::complex<double> drawn =
        trace.pens.needsReflection()
            ? (impedance.impedance - trace.chartReference) / (impedance.impedance + trace.chartReference)
            : std::complex<double>();
    const int pen = trace.pens.penFor(frequencyHz, drawn);
    if (!writer.writePoint(impedance.impedance, pen)) {
      noteLeftOut(frequencyHz, LeftOutFrequency::Reason::Unplaceable, report);
      return;
    }
    ++pointsWritten;
    if (!surelyPassive(impedance.reflection)) noteIfActive(frequencyHz, std::abs(impedance.reflection), report);
  };
  const auto writeRecord = [&](const SweepRecord& record) {
    const auto& portImpedances = record.portImpedances;
    for (std::size_t port = 0; port < portImpedances.size() && !report.portImpedancesDifferFromR; ++port) {
      report.portImpedancesDifferFromR = portImpedances[port] != std::complex<double>(network.references[port]);
    }
    if (portImpedances.empty()) {
      writeAt(record.frequencyHz, calculator.compute(record.matrix, network.references, trace.port),
              network.references[trace.port]);
    } else {
      writeAt(record.frequencyHz, calculator.compute(record.matrix, portImpedances, trace.port),
              portImpedances[trace.port]);
    }
  };
  // The impedance of S data takes the port's own reflection alone, and
  // without port impedances the records are read in runs.
  const bool scattering = network.options.kind == ParameterKind::Scattering;
  if (scattering) reader.readDiagonalOnly(trace.port);
  RecordOutcome outcome = std::move(reading.first);
  const bool inRuns = scattering && outcome.kind == RecordOutcome::Kind::Record && outcome.record.portImpedances.empty();
  if (outcome.kind == RecordOutcome::Kind::Record) writeRecord(outcome.record);
  const double reference = network.references[trace.port];
  RecordRun run;
  while (outcome.kind == RecordOutcome::Kind::Record) {
    if (!inRuns) {
      outcome = reader.readRecord();
      if (outcome.kind == RecordOutcome::Kind::Record) writeRecord(outcome.record);
      continue;
    }
    outcome = reader.readRun(run);
    for (std::size_t i = 0; i < run.count; ++i) {
      writeAt(run.frequencyHz[i], impedanceFromReflection(run.diagonal[i], reference), reference);
    }
  }
  if (outcome.kind == RecordOutcome::Kind::Failure) noteFaultyRecord(outcome, report);
  report.markers = markers.finish();
  for (const MarkerOutcome& marker : report.markers) {
    report.markerPens.push_back(marker.sample ? trace.pens.penFor(marker.sample->frequencyHz, marker.sample->reflection)
                                              : 0);
  }
  report.firstIgnoredKeyword = reader.firstIgnoredKeyword();
  report.ignoredKeywordCount = reader.ignoredKeywordCount();
  report.firstLaterOptionLine = reader.firstLaterOptionLine();
  report.laterOptionLineCount = reader.laterOptionLineCount();
  report.firstRepeatedFrequency = reader.firstRepeatedFrequency();
  report.repeatedFrequencyCount = reader.repeatedFrequencyCount();
}

}  // namespace

bool needsTwoReadings(std::size_t traceCount, const ChartSettings& settings) {
  return traceCount > 1 || (!settings.bandEdgesHz && !settings.matchThresholdDb);
}

ChartReport convertTraces(const std::vector<TraceInput>& traces, const ChartSettings& settings,
                          const SinkOpener& openSink) {
  ChartReport result;
  result.traces.resize(traces.size());
  const auto fail = [&](std::size_t trace, std::optional<Outcome> outcome = std::nullopt) {
    if (outcome) result.traces[trace].outcome = *outcome;
    result.failedTrace = trace;
    result.outcome = result.traces[trace].outcome;
    return result;
  };
  // A first reading was sound: any fault at the second is a change of the file.
  const bool readsTwice = needsTwoReadings(traces.size(), settings);
  const auto secondReadingFault = [&](std::size_t trace) {
    return readsTwice ? fail(trace, Outcome::InputChanged) : fail(trace);
  };
  const auto firstReferenceIsMissing = [&]() { return !result.references.front() && !settings.chartReference; };

  std::vector<ScannedSweep> scans;
  if (readsTwice) {
    for (std::size_t i = 0; i < traces.size(); ++i) {
      const auto sameFile = std::find_if(traces.begin(), traces.begin() + static_cast<std::ptrdiff_t>(i),
                                         [&](const TraceInput& other) { return other.file && other.file == traces[i].file; });
      std::optional<ScannedSweep> scanned =
          sameFile != traces.begin() + static_cast<std::ptrdiff_t>(i)
              ? sharedSweep(scans[static_cast<std::size_t>(sameFile - traces.begin())], traces[i], result.traces[i])
              : scanSweep(traces[i], result.traces[i]);
      if (!scanned) return fail(i);
      result.references.push_back(scanned->reference);
      if (firstReferenceIsMissing()) return fail(0, Outcome::ReferenceNotPositive);
      scans.push_back(*scanned);
    }
  }
  std::optional<Reading> reading = startTrace(traces.front(), result.traces.front(), readsTwice);
  if (!reading) return secondReadingFault(0);
  if (!readsTwice) {
    result.references.push_back(portReference(reading->reader->description().references,
                                              portImpedancesOf(reading->first), portIndex(traces.front()),
                                              result.traces.front()));
    if (firstReferenceIsMissing()) return fail(0, Outcome::ReferenceNotPositive);
  }
  result.chartReference = settings.chartReference.value_or(result.references.front().value_or(0.0));
  if (!isUsableReference(result.chartReference)) return fail(0, Outcome::ReferenceUnusable);

  ByteSink* const sink = openSink();
  if (!sink) {
    result.outcome = Outcome::OutputUnopenable;
    return result;
  }
  result.outputStarted = true;
  std::vector<PenPlan> pens;
  std::array<std::string, kPenCount> words;
  if (traces.size() == 1) {
    pens.push_back(choosePenPlan(settings, scans.empty() ? ScannedSweep{} : scans.front()));
    words = pens.front().legendWords();
  } else {
    words.fill("-");
    for (std::size_t i = 0; i < traces.size(); ++i) {
      const int pen = kFirstTracePen + static_cast<int>(i);
      pens.push_back(PenPlan::singlePen(pen, traces[i].word));
      words[static_cast<std::size_t>(pen - 1)] = traces[i].word;
    }
  }
  words[0] = referenceWord(result.chartReference);
  DataFileWriter writer(*sink);
  writer.writeHeader(result.chartReference, words);

  for (std::size_t i = 0; i < traces.size(); ++i) {
    ConversionReport& report = result.traces[i];
    if (i > 0) reading = startTrace(traces[i], report, readsTwice);
    if (!reading) {
      writer.close();
      return secondReadingFault(i);
    }
    // The first reading checked every byte that its digest holds this one
    // to: a fault this reading does not see is a change of the file all
    // the same.
    if (readsTwice) reading->reader->followCheckedReading();
    SweepSummary seen;
    writeRecords(*reading,
                 TraceBeingWritten{portIndex(traces[i]), pens[i], result.chartReference, report, settings.markers},
                 writer, seen, result.pointsWritten);
    if (readsTwice && (report.outcome != Outcome::Converted || !(seen == scans[i].summary) ||
                       !scans[i].digest || reading->wholeDigest() != scans[i].digest)) {
      writer.close();
      return fail(i, Outcome::InputChanged);
    }
    if (report.outcome != Outcome::Converted) {
      writer.close();
      return fail(i);
    }
  }
  if (!writer.close()) result.outcome = Outcome::OutputFailed;
  return result;
}

}  // namespace zchart::touchstone
