// zchart-touchstone on arbitrary Touchstone files, as one trace or as two
// traces of the same file: it must never crash, read the same whatever the
// input's blocks, and whenever it converts, write a data file that zchart
// reads and plots whole: every point it writes is one zchart places.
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
Conversion convert(std::string_view touchstone, TraceInput trace, const ChartSettings& settings,
                   std::size_t blockSize, bool twoTraces) {
  Conversion conversion;
  zchart::MemorySink sink(conversion.dataFile);
  trace.openSource = [touchstone, blockSize]() -> std::unique_ptr<zchart::ByteSource> {
    return std::make_unique<zchart::MemorySource>(touchstone, blockSize);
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
  const std::string_view touchstone(reinterpret_cast<const char*>(bytes + 1), size - 1);

  const Conversion whole = convert(touchstone, trace, settings, 64 * 1024, twoTraces);
  const Conversion pieces = convert(touchstone, trace, settings, 3, twoTraces);
  if (whole.report.outcome != pieces.report.outcome || whole.dataFile != pieces.dataFile) {
    fail("the result depends on how the input is split into blocks");
  }
  if (whole.report.outcome != ConversionReport::Outcome::Converted) return 0;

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
