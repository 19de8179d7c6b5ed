// Throughput of each stage of a run and of the whole run, in memory.
// Run: ./build/bench/zchart_bench
#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run_sequence.h"
#include "input/data_file_reader.h"
#include "paths/processor_path.h"
#include "io/buffered_output.h"
#include "io/quoted_bytes.h"
#include "plot/mark_record.h"
#include "plot/point_mapping_arithmetic.h"
#include "plot/software_extended.h"
#if LDBL_MANT_DIG == 64
#include "plot/native_extended.h"
#endif
#include "support/memory_streams.h"

namespace zchart {
namespace {

// Both the number of point lines in the data file and the item count reported by the reading and
// whole-run benchmarks, so the two can't drift apart.
constexpr int kPoints = 100000;
// The run reads, maps and writes points in batches of this many.
constexpr std::size_t kRunBatch = 256;

// A data file of measured-looking impedances, as instruments write them.
const std::string& dataFile() {
  // Built on the first call and kept, so every benchmark that reads the file gets the same bytes
  // and later calls cost nothing.
  static const std::string data = [] {
    // The reference impedance comes first and then the eight numbered legend entries. The reading
    // benchmarks have to consume these nine lines, in this order, before they reach a point.
    std::string text = "50\n1 -\n2 S11\n3 S22\n4 -\n5 -\n6 -\n7 -\n8 -\n";
    std::mt19937 random(1);
    std::uniform_real_distribution<double> part(-200.0, 200.0);
    char line[64];
    for (int i = 0; i < kPoints; ++i) {
      // The shift by 200 keeps the real part between 0 and 400 while the imaginary part takes both
      // signs; the pens alternate between 2 and 3. The longest line, such as "400.0000 -200.0000
      // 3" with its newline, is 21 characters, well within the buffer.
      std::snprintf(line, sizeof line, "%.4f %.4f %d\n", part(random) + 200.0, part(random), 2 + i % 2);
      text += line;
    }
    return text;
  }();
  return data;
}

// Writes nowhere, so that only the formatting is measured.
class DiscardingSink final : public ByteSink {
 public:
  // Reports success without looking at the bytes, so the writer above it carries on as if they had
  // been stored.
  bool writeAll(std::span<const char>) override { return true; }
  bool close() override { return true; }
};

// Times the record-by-record path. Reading uses up the source, so each iteration builds a new
// source and reader, and their construction and the header are part of the measured time.
void BM_ReadPointRecords(benchmark::State& state) {
  for (auto _ : state) {
    MemorySource source(dataFile());
    DataFileReader reader(source, runPath());
    reader.readReferenceImpedance();
    for (std::int16_t entry = 1; entry <= 8; ++entry) reader.readLegendEntry(entry);
    // The loop has no count of its own: it ends at the first outcome that isn't a point, whether
    // that is the end of the data or an error.
    while (reader.readPointRecord().kind == PointReadOutcome::Kind::Point) {
    }
  }
  // The bytes cover the whole file, header included, while the items count points only.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dataFile().size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadPointRecords);

// As the run reads them: every record that lies whole in the block a batch
// at a time, the rest one by one.
void BM_ReadBufferedPointRecords(benchmark::State& state) {
  std::array<float, kRunBatch> realParts;
  std::array<float, kRunBatch> imaginaryParts;
  std::array<std::int16_t, kRunBatch> penNumbers;
  for (auto _ : state) {
    MemorySource source(dataFile());
    DataFileReader reader(source, runPath());
    reader.readReferenceImpedance();
    for (std::int16_t entry = 1; entry <= 8; ++entry) reader.readLegendEntry(entry);
    for (;;) {
      // A result of 0 means that no batch could be taken, so one record is read singly, which also
      // gets past a record that straddles two blocks. After that record the batch read is tried
      // again; only a single read that yields no point ends the loop.
      if (reader.readBufferedPointRecords({realParts, imaginaryParts, penNumbers}) > 0) continue;
      if (reader.readPointRecord().kind != PointReadOutcome::Kind::Point) break;
    }
    // Nothing else uses the arrays, so without these three lines the compiler could drop the
    // stores into them as dead.
    benchmark::DoNotOptimize(realParts);
    benchmark::DoNotOptimize(imaginaryParts);
    benchmark::DoNotOptimize(penNumbers);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dataFile().size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadBufferedPointRecords);

// Maps one point per call. The points are drawn before the loop, so the random numbers aren't
// timed, and the braces fix the order of the two draws: real part first, then imaginary part.
void BM_MapPoint(benchmark::State& state) {
  std::vector<PointRecord> points;
  std::mt19937 random(2);
  std::uniform_real_distribution<float> part(-200.0f, 200.0f);
  for (int i = 0; i < 1024; ++i) points.push_back({part(random) + 200.0f, part(random), 1});
  for (auto _ : state) {
    for (const PointRecord& point : points) benchmark::DoNotOptimize(mapPoint(50.0f, point.realPart, point.imaginaryPart));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_MapPoint);

// As the run maps them where it does not map eight at a time: a batch at a
// time.
void BM_MapPoints(benchmark::State& state) {
  // The same seed and order of draws as in BM_MapPoint give the same 1024 points, so the two rates
  // can be compared directly.
  std::mt19937 random(2);
  std::uniform_real_distribution<float> part(-200.0f, 200.0f);
  std::vector<float> realParts;
  std::vector<float> imaginaryParts;
  for (int i = 0; i < 1024; ++i) {
    realParts.push_back(part(random) + 200.0f);
    imaginaryParts.push_back(part(random));
  }
  std::array<MarkCorner, kRunBatch> corners;
  for (auto _ : state) {
    // 1024 points make exactly four batches of 256. The count has to stay a multiple of the batch
    // size, because subspan with a fixed length must not reach past the end of the vector.
    for (std::size_t first = 0; first < realParts.size(); first += corners.size()) {
      benchmark::DoNotOptimize(runPath().mapPoints(50.0f, std::span(realParts).subspan(first, corners.size()),
                                         std::span(imaginaryParts).subspan(first, corners.size()), corners));
      // The return value alone doesn't show the corners as used, so they are kept alive as well.
      benchmark::DoNotOptimize(corners);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(realParts.size()));
}
BENCHMARK(BM_MapPoints);

// The mapping in each extended arithmetic the platform has, on the same points.
template <class Extended>
void BM_MapPointIn(benchmark::State& state) {
  // Seed 2 and the draws of BM_MapPoint again, so the instantiations differ in their arithmetic
  // and not in their input.
  std::vector<PointRecord> points;
  std::mt19937 random(2);
  std::uniform_real_distribution<float> part(-200.0f, 200.0f);
  for (int i = 0; i < 1024; ++i) points.push_back({part(random) + 200.0f, part(random), 1});
  for (auto _ : state) {
    for (const PointRecord& point : points) {
      benchmark::DoNotOptimize(detail::mapPointIn<Extended>(50.0f, point.realPart, point.imaginaryPart));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
#if LDBL_MANT_DIG == 64
// Registered under the same condition that includes the header, since the type is declared only
// where long double has a 64-bit significand.
BENCHMARK_TEMPLATE(BM_MapPointIn, NativeExtended);
#endif
BENCHMARK_TEMPLATE(BM_MapPointIn, SoftwareExtended);

// As the run writes them: a batch at a time.
void BM_WriteMarkRecords(benchmark::State& state) {
  DiscardingSink sink;
  BufferedOutput output(sink);
  std::array<std::int16_t, kRunBatch> pens;
  std::array<MarkCorner, kRunBatch> corners;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(kRunBatch); ++i) {
    // Pens cycle through 0 to 7. The corners run over -100 to 100 in x and -99 to 99 in y, so that
    // both signs and one to three digits occur: i = 0 gives -100,99 and i = 100 gives -1,-4.
    pens[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 8);
    corners[static_cast<std::size_t>(i)] = MarkCorner{i * 3 % 201 - 100, -(i * 7 % 199) + 99};
  }
  for (auto _ : state) {
    writeMarkRecords(output, pens, corners);
    benchmark::ClobberMemory();
  }
  // Hands on what the last batches left in the buffer; it stands after the loop, so it isn't
  // timed.
  output.flush();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corners.size()));
}
BENCHMARK(BM_WriteMarkRecords);

// As the run maps and writes them: a batch at a time, mapped and
// written together.
void BM_WriteMarks(benchmark::State& state) {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> part(-200.0f, 200.0f);
  std::vector<float> realParts;
  std::vector<float> imaginaryParts;
  std::vector<std::int16_t> penNumbers;
  for (int i = 0; i < 1024; ++i) {
    realParts.push_back(part(random) + 200.0f);
    imaginaryParts.push_back(part(random));
    // Pens 1 to 8 in turn, so neighbouring records never share a pen.
    penNumbers.push_back(static_cast<std::int16_t>(1 + i % 8));
  }
  DiscardingSink sink;
  BufferedOutput output(sink);
  for (auto _ : state) {
    // As in BM_MapPoints, the four batches of 256 cover the 1024 points exactly and each subspan
    // stays within its vector.
    for (std::size_t first = 0; first < realParts.size(); first += kRunBatch) {
      benchmark::DoNotOptimize(writeMarks(output, runPath(), 50.0f, std::span(realParts).subspan(first, kRunBatch),
                                          std::span(imaginaryParts).subspan(first, kRunBatch),
                                          std::span(penNumbers).subspan(first, kRunBatch)));
    }
    benchmark::ClobberMemory();
  }
  output.flush();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(realParts.size()));
}
BENCHMARK(BM_WriteMarks);

// Times everything from the first byte read to the end of the console output. The source, both
// sinks and the console are made anew in each iteration, so no run starts with another's state.
void BM_WholeRun(benchmark::State& state) {
  for (auto _ : state) {
    MemorySource source(dataFile());
    DiscardingSink plot;
    DiscardingSink consoleSink;
    Console console(consoleSink, Console::Display::Buffered);
    benchmark::DoNotOptimize(runSequence(source, plot, "bench.plt", 1, console));
    // Inside the loop, so that finishing the buffered console output counts as part of the run.
    console.finish();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dataFile().size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
// One iteration handles all 100,000 points, so milliseconds are the readable unit.
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zchart

// A ZCHART_FORCE_PATH that names no path is refused, so that a misspelt
// name never measures another path.
int main(int argc, char** argv) {
  // Null means that there is nothing to refuse. The check comes before the library starts, so a
  // refused name ends the program with status 1 and no figures. The name is quoted because an
  // environment variable can hold any bytes.
  if (const char* const refused = zchart::refusedForcedPath()) {
    std::fprintf(stderr, "zchart_bench: %s names no path: %s (plain, sse2, avx or avx2)\n",
                 zchart::kForcedPathVariable, zchart::quotedBytes(refused, zchart::kShownBytes).c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv; anything left over is reported and nothing is
  // run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
