#ifndef ZCHART_BENCH_GENERATED_NUMBER_H
#define ZCHART_BENCH_GENERATED_NUMBER_H

#include <cstddef>

#include "bench/split_mix.h"

namespace zchart::bench {

struct NumberStyle {
  // 1.234e2 rather than 123.4.
  bool exponentForm = false;
  // 25 significant digits rather than 0 to 3 decimals.
  bool longMantissa = false;
};

// Room for the longest number either writer produces.
inline constexpr std::size_t kMaxNumberLength = 40;

// Each writes one number of the data file's kind into `text` and returns its
// length: a resistance from 0 to 500, a reactance from -500 to 500.
std::size_t writeResistance(SplitMix& random, NumberStyle style, char* text);
std::size_t writeReactance(SplitMix& random, NumberStyle style, char* text);

}  // namespace zchart::bench

#endif
