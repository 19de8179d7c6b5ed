// The choice of a path, which tests and benchmarks rely on to run one
// binary on every path: a name can lower the level, never raise it, and a
// name that is none is refused rather than taken for another path.
#include "paths/processor_path.h"

#include <gtest/gtest.h>

namespace zchart {
namespace {

using Level = InstructionLevel;

TEST(ProcessorPath, ANameLowersTheOfferedLevelAndNeverRaisesIt) {
  struct Case {
    Level offered;
    const char* forced;
    Level chosen;
  };
  const Case cases[] = {
      {Level::Avx2, nullptr, Level::Avx2}, {Level::Avx2, "plain", Level::Plain}, {Level::Avx2, "sse2", Level::Sse2},
      {Level::Avx2, "avx", Level::Avx},    {Level::Avx2, "avx2", Level::Avx2},   {Level::Avx, "avx2", Level::Avx},
      {Level::Sse2, "avx", Level::Sse2},   {Level::Plain, "avx2", Level::Plain}, {Level::Plain, nullptr, Level::Plain},
  };
  for (const Case& c : cases) {
    // The chosen level's path, lowered to what this processor runs.
    EXPECT_EQ(choosePath(c.offered, c.forced), &processorPath(c.chosen))
        << "offered " << static_cast<int>(c.offered) << ", forced " << (c.forced ? c.forced : "(none)");
  }
}

TEST(ProcessorPath, AnUnknownNameIsRefused) {
  for (const char* forced : {"", "AVX2", "avx512", "sse4", "plain ", "avx2\n"}) {
    EXPECT_EQ(choosePath(Level::Avx2, forced), nullptr) << '"' << forced << '"';
  }
}

}  // namespace
}  // namespace zchart
