// The forcing of plainer paths, which tests and benchmarks rely on to run
// one binary on every path: a name can lower the level, never raise it.
#include "io/instruction_level.h"

#include <gtest/gtest.h>

namespace zchart {
namespace {

using Level = InstructionLevel;

TEST(InstructionLevel, ANameLowersTheOfferedLevelAndNeverRaisesIt) {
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
    EXPECT_EQ(chooseInstructionLevel(c.offered, c.forced), c.chosen)
        << "offered " << static_cast<int>(c.offered) << ", forced " << (c.forced ? c.forced : "(none)");
  }
}

TEST(InstructionLevel, AnUnknownNameForcesThePlainestPath) {
  for (const char* forced : {"", "AVX2", "avx512", "sse4", "plain "}) {
    EXPECT_EQ(chooseInstructionLevel(Level::Avx2, forced), Level::Plain) << '"' << forced << '"';
  }
}

TEST(InstructionLevel, TheRunsLevelIsNoHigherThanTheProcessors) {
  EXPECT_LE(instructionLevel(), processorInstructionLevel());
}

}  // namespace
}  // namespace zchart
