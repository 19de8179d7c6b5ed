#ifndef ZCHART_PATHS_TARGET_ATTRIBUTES_H
#define ZCHART_PATHS_TARGET_ATTRIBUTES_H

// x86-64 with the GNU builtins carries paths for AVX and AVX2 beside the
// baseline's; a build that keeps to the baseline instructions leaves them
// out, and so tests the others on any processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZCHART_BASELINE_INSTRUCTIONS)
#define ZCHART_CARRIES_WIDE_PATHS 1
#else
#define ZCHART_CARRIES_WIDE_PATHS 0
#endif

#if ZCHART_CARRIES_WIDE_PATHS
// Only the functions that carry one of these use the instructions it
// names; a processor without them never reaches one, as only the path of
// that level (processor_path.h) calls them. AVX brings no fused
// multiply-add, so contraction cannot change a rounding in either.
#define ZCHART_TARGET_AVX __attribute__((target("avx")))
#define ZCHART_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,sse4.2")))
#endif

#endif
