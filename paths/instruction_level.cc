/*
 * Tests the processor's features from the widest level down and returns the first level met in
 * full, and turns an exact lower-case level name into its value.
 */
#include "paths/instruction_level.h"

#include "paths/target_attributes.h"

namespace zchart {

InstructionLevel processorInstructionLevel() {
#if ZCHART_CARRIES_WIDE_PATHS
  // Needed before the first test when this runs during static initialisation.
  __builtin_cpu_init();
  // All five must be present: a processor with AVX2 but without BMI2, say, drops to Avx below.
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

std::optional<InstructionLevel> instructionLevelNamed(std::string_view name) {
  if (name == "plain") return InstructionLevel::Plain;
  if (name == "sse2") return InstructionLevel::Sse2;
  if (name == "avx") return InstructionLevel::Avx;
  if (name == "avx2") return InstructionLevel::Avx2;
  return std::nullopt;
}

}  // namespace zchart
