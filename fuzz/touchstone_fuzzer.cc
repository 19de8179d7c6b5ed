// zchart-touchstone on arbitrary Touchstone files, as one trace or as two
// traces of the same file: it must never crash, read the same whatever the
// input's blocks, and whenever it converts, write a data file that zchart
// reads and plots whole: every point it writes is one zchart places. A file
// may change between its readings, and then is never converted.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/run_sequence.h"
#include "support/memory_streams.h"
#include "touchstone/conversion.h"

namespace {

using zchart::touchstone::ChartSettings;
using zchart::touchstone::ConversionReport;
using zchart::touchstone::TraceInput;

struct Conversion {
  zchart::touchstone::ChartReport report;
  std::string dataFile;
};

// With `twoTraces`, port 1 and `trace`'s port of the file on one chart.
// The file's first opening reads `touchstone`, the later ones `later`.
Conversion convert(std::string_view touchstone, std::string_view later, TraceInput trace,
                   const ChartSettings& settings, std::size_t blockSize, bool twoTraces) {
  Conversion conversion;
  zchart::MemorySink sink(conversion.dataFile);
  auto openings = std::make_shared<int>(0);
  trace.openSource = [touchstone, later, blockSize, openings]() -> std::unique_ptr<zchart::ByteSource> {
    return std::make_unique<zchart::MemorySource>(++*openings > 1 ? later : touchstone, blockSize);
  };
  std::vector<TraceInput> traces{trace};
  if (twoTraces) {
    traces.front().port = 1;
    traces.front().word = "a:S11";
    trace.word = "a:S22";
    traces.push_back(trace);
  }
  conversion.report = zchart::touchstone::convertTraces(traces, settings, [&] { return &sink; });
  return conversion;
}

// Whether two conversions of the same bytes found the same faults and the
// same warnings of the reader, at the same places.
bool sameFindings(const zchart::touchstone::ChartReport& a, const zchart::touchstone::ChartReport& b) {
  if (a.traces.size() != b.traces.size()) return false;
  for (std::size_t i = 0; i < a.traces.size(); ++i) {
    const ConversionReport& x = a.traces[i];
    const ConversionReport& y = b.traces[i];
    if (x.problem.has_value() != y.problem.has_value() ||
        (x.problem && (x.problem->position != y.problem->position || x.problem->message != y.problem->message)) ||
        x.firstRepeatedFrequency != y.firstRepeatedFrequency || x.repeatedFrequencyCount != y.repeatedFrequencyCount ||
        x.firstLaterOptionLine != y.firstLaterOptionLine || x.laterOptionLineCount != y.laterOptionLineCount) {
      return false;
    }
  }
  return true;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "touchstone property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the settings: port, ports from the file's name, and
  // whether the bands come from the sweep (two readings) or a threshold.
  TraceInput trace;
  trace.port = 1 + bytes[0] % 4;
  trace.portCountFromName = 1 + (bytes[0] >> 2) % 4;
  trace.portImpedanceComments = (bytes[0] & 0x20) == 0;
  ChartSettings settings;
  if (bytes[0] & 0x10) settings.matchThresholdDb = 10.0;
  const bool twoTraces = (bytes[0] & 0x40) != 0 && !settings.matchThresholdDb;
  // With the top bit, the next two bytes say how the file changes after
  // its first reading: each byte `from` becomes `to`.
  const bool changes = (bytes[0] & 0x80) != 0;
  const std::size_t skipped = changes ? 3 : 1;
  if (size < skipped) return 0;
  const std::string_view touchstone(reinterpret_cast<const char*>(bytes + skipped), size - skipped);
  std::string later(touchstone);
  if (changes) {
    for (char& c : later) {
      if (c == static_cast<char>(bytes[1])) c = static_cast<char>(bytes[2]);
    }
  }
  const bool changed = later != touchstone;

  const Conversion whole = convert(touchstone, later, trace, settings, 64 * 1024, twoTraces);
  const Conversion pieces = convert(touchstone, later, trace, settings, 3, twoTraces);
  // A changed file may be found changed at different records.
  if (whole.report.outcome != pieces.report.outcome || (!changed && whole.dataFile != pieces.dataFile)) {
    fail("the result depends on how the input is split into blocks");
  }
  if (!changed && !sameFindings(whole.report, pieces.report)) {
    fail("the faults or warnings found depend on how the input is split into blocks");
  }
  if (whole.report.outcome != ConversionReport::Outcome::Converted) return 0;
  if (changed && zchart::touchstone::needsTwoReadings(twoTraces ? 2 : 1, settings)) {
    fail("a file that changed between its readings is converted");
  }

  zchart::MemorySource data(whole.dataFile);
  std::string plot;
  std::string console;
  zchart::MemorySink plotSink(plot);
  zchart::MemorySink consoleSink(console);
  zchart::Console zchartConsole(consoleSink, zchart::Console::Display::Buffered);
  const int status = zchart::runSequence(data, plotSink, "fuzz.plt", 1, zchartConsole);
  zchartConsole.finish();
  const std::string expected = "ZCHART " + std::string(whole.report.pointsWritten, '.') + " Fine\n";
  if (status != 0 || console != expected) fail("zchart does not plot the whole data file that was written");
  return 0;
}
