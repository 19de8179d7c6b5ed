// The main of the test programs that read the processor's path: a
// ZCHART_FORCE_PATH that names no path is refused, as zchart refuses it,
// so that a misspelt name never tests the plainest path in its place.
#include <gtest/gtest.h>

#include <cstdio>

#include "io/quoted_bytes.h"
#include "paths/processor_path.h"

int main(int argc, char** argv) {
  if (const char* const refused = zchart::refusedForcedPath()) {
    std::fprintf(stderr, "%s: %s names no path: %s (plain, sse2, avx or avx2)\n", argc > 0 ? argv[0] : "tests",
                 zchart::kForcedPathVariable, zchart::quotedBytes(refused, zchart::kShownBytes).c_str());
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
