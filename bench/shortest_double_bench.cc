// The shortest-double writer against std::to_chars, per double written.
// Run: ./build/bench/zchart_shortest_double_bench
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "io/shortest_double.h"

namespace zchart {
namespace {

constexpr int kValues = 4096;

// Impedances as zchart-touchstone computes them: 17 significant digits
// mostly, around tens of ohms.
std::vector<double> impedances() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> ohms(-200.0, 200.0);
  std::vector<double> values(kValues);
  for (double& value : values) value = ohms(random);
  return values;
}

// Any double: every exponent, subnormals, infinities and NaNs.
std::vector<double> bitPatterns() {
  std::mt19937_64 random(2);
  std::vector<double> values(kValues);
  for (double& value : values) value = std::bit_cast<double>(random());
  return values;
}

// Short decimals: a few digits, as measured data holds.
std::vector<double> shortDecimals() {
  std::mt19937_64 random(3);
  std::vector<double> values(kValues);
  for (double& value : values) value = static_cast<double>(random() % 100000) / 1000.0;
  return values;
}

template <class Write>
void writeAll(benchmark::State& state, const std::vector<double>& values, Write write) {
  char text[kShortestDoubleRoom];
  for (auto _ : state) {
    for (const double value : values) {
      benchmark::DoNotOptimize(write(value, text));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

char* written(double value, char* text) { return writeShortestDouble(value, text); }
char* standard(double value, char* text) { return std::to_chars(text, text + kShortestDoubleRoom, value).ptr; }

void BM_WriteShortestDouble_Impedances(benchmark::State& state) { writeAll(state, impedances(), written); }
// Both parts of each impedance in one call, as a data file's point has them;
// per number written.
void BM_WriteShortestDoublePair_Impedances(benchmark::State& state) {
  const std::vector<double> values = impedances();
  char text[2 * kShortestDoubleRoom];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      benchmark::DoNotOptimize(writeShortestDoublePair(values[i], values[i + 1], text).end);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
void BM_StdToChars_Impedances(benchmark::State& state) { writeAll(state, impedances(), standard); }
void BM_WriteShortestDouble_BitPatterns(benchmark::State& state) { writeAll(state, bitPatterns(), written); }
void BM_StdToChars_BitPatterns(benchmark::State& state) { writeAll(state, bitPatterns(), standard); }
void BM_WriteShortestDouble_ShortDecimals(benchmark::State& state) { writeAll(state, shortDecimals(), written); }
void BM_StdToChars_ShortDecimals(benchmark::State& state) { writeAll(state, shortDecimals(), standard); }
BENCHMARK(BM_WriteShortestDouble_Impedances);
BENCHMARK(BM_WriteShortestDoublePair_Impedances);
BENCHMARK(BM_StdToChars_Impedances);
BENCHMARK(BM_WriteShortestDouble_BitPatterns);
BENCHMARK(BM_StdToChars_BitPatterns);
BENCHMARK(BM_WriteShortestDouble_ShortDecimals);
BENCHMARK(BM_StdToChars_ShortDecimals);

}  // namespace
}  // namespace zchart

BENCHMARK_MAIN();
