#ifndef ZCHART_BENCH_SPLIT_MIX_H
#define ZCHART_BENCH_SPLIT_MIX_H

#include <cstdint>

namespace zchart::bench {

// SplitMix64: a seeded sequence defined by 64-bit integer arithmetic alone,
// so a seed gives the same data file with every compiler and library.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // A value in [0, count); for counts far below 2^64 the modulo bias is
  // too small to matter.
  std::uint64_t below(std::uint64_t count) { return next() % count; }

 private:
  std::uint64_t state_;
};

}  // namespace zchart::bench

#endif
