#ifndef ZCHART_PATHS_INSTRUCTION_LEVEL_H
#define ZCHART_PATHS_INSTRUCTION_LEVEL_H

#include <optional>
#include <string_view>

namespace zchart {

// The levels of instructions the faster paths use. Each level takes the
// paths of those below it as well.
enum class InstructionLevel {
  // One point at a time, scalar arithmetic only.
  Plain,
  // Marks mapped two at a time in SSE2.
  Sse2,
  // Marks mapped and written eight at a time in AVX.
  Avx,
  // Usual record lines read whole in AVX2 (with BMI, BMI2 and SSE4.2).
  Avx2,
};

// The highest level this build carries and this processor runs.
InstructionLevel processorInstructionLevel();

// The level `name` names ("plain", "sse2", "avx" or "avx2"); nullopt for
// any other text.
std::optional<InstructionLevel> instructionLevelNamed(std::string_view name);

}  // namespace zchart

#endif
