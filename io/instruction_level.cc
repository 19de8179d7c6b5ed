/*
 * Finds the level in two steps, the processor's features and then the name that may lower them,
 * and keeps it in a function-local static, so a later change to the environment has no effect.
 */
#include "io/instruction_level.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace zchart {

InstructionLevel processorInstructionLevel() {
#if ZCHART_CARRIES_WIDE_PATHS
  // Needed before the first test when this runs during static initialisation.
  __builtin_cpu_init();
  // All five are needed: without bmi2, say, a processor with avx2 falls to the next test.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("avx")) {
    return InstructionLevel::Avx2;
  }
  if (__builtin_cpu_supports("avx")) return InstructionLevel::Avx;
#endif
#if defined(__SSE2__)
  return InstructionLevel::Sse2;
#else
  return InstructionLevel::Plain;
#endif
}

InstructionLevel chooseInstructionLevel(InstructionLevel offered, const char* forced) {
  if (forced == nullptr) return offered;
  const std::string_view name = forced;
  InstructionLevel level = InstructionLevel::Plain;
  if (name == "sse2") level = InstructionLevel::Sse2;
  if (name == "avx") level = InstructionLevel::Avx;
  if (name == "avx2") level = InstructionLevel::Avx2;
  // The enumerators ascend, so min takes the lower level: Avx offered and "avx2" forced stays Avx.
  return std::min(offered, level);
}

InstructionLevel instructionLevel() {
  static const InstructionLevel level =
      chooseInstructionLevel(processorInstructionLevel(), std::getenv(kForcedLevelVariable));
  return level;
}

}  // namespace zchart
