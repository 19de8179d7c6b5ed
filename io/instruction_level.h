#ifndef ZCHART_IO_INSTRUCTION_LEVEL_H
#define ZCHART_IO_INSTRUCTION_LEVEL_H

// Which of the faster paths a run takes, chosen once at start from what the
// processor has. Every path gives the same bytes; the faster ones only do
// the same work with wider instructions.

// x86-64 with the GNU builtins carries paths for AVX and AVX2 beside the
// baseline's; a build that keeps to the baseline instructions leaves them
// out, and so tests the others on any processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZCHART_BASELINE_INSTRUCTIONS)
#define ZCHART_CARRIES_WIDE_PATHS 1
#else
#define ZCHART_CARRIES_WIDE_PATHS 0
#endif

namespace zchart {

// Each level takes the paths of those below it as well.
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

// `offered` lowered to the level `forced` names ("plain", "sse2", "avx" or
// "avx2"); a null `forced` leaves it, and any other text forces Plain. A
// name can only lower the level, never raise it past `offered`.
InstructionLevel chooseInstructionLevel(InstructionLevel offered, const char* forced);

// The level of this run: the processor's, lowered by the environment
// variable kForcedLevelVariable, which exists so that tests and benchmarks
// can run one binary on every path. Worked out on the first call.
inline constexpr const char* kForcedLevelVariable = "ZCHART_FORCE_PATH";
InstructionLevel instructionLevel();

}  // namespace zchart

#endif
