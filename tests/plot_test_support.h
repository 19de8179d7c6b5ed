/*
 * Runs a writer against an in-memory sink and returns the bytes, taken only after close has passed
 * on what was still buffered.
 */
#ifndef ZCHART_TESTS_PLOT_TEST_SUPPORT_H
#define ZCHART_TESTS_PLOT_TEST_SUPPORT_H

#include <string>

#include "io/buffered_output.h"
#include "support/memory_streams.h"

namespace zchart {

// Collects what a plot writer writes.
template <typename Write>
std::string plotBytes(Write write) {
  std::string bytes;
  MemorySink sink(bytes);
  BufferedOutput output(sink);
  write(output);
  output.close();
  return bytes;
}

}  // namespace zchart

#endif
