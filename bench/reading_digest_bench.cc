// The reading digest, per byte passed on, in the 64 KiB reads of
// zchart-touchstone's token stream.
// Run: ./build/bench/zchart_reading_digest_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "io/reading_digest.h"

namespace zchart {
namespace {

// Fills no buffer, so that only the digest is timed: each read hands on
// the bytes the buffer already holds.
class InPlaceSource final : public ByteSource {
 public:
  std::optional<std::size_t> readSome(std::span<char> buffer) override { return buffer.size(); }
  void close() override {}
};

void BM_DigestingSource(benchmark::State& state) {
  constexpr std::size_t kReadBytes = 64 * 1024;
  std::vector<char> buffer(kReadBytes);
  std::mt19937 random(1);
  for (char& byte : buffer) byte = static_cast<char>(random());
  InPlaceSource source;
  DigestingSource digesting(source);
  for (auto _ : state) {
    benchmark::DoNotOptimize(digesting.readSome(buffer));
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(digesting.digest());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReadBytes));
}
BENCHMARK(BM_DigestingSource);

}  // namespace
}  // namespace zchart

BENCHMARK_MAIN();
