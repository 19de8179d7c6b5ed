// The whole run on arbitrary bytes as the data file, in memory. Every run
// must end well-formed, and the same whether the input arrives whole or a
// few bytes at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console.h"
#include "app/run_sequence.h"
#include "support/memory_streams.h"
#include "support/plot_bytes.h"
#include "support/run_invariants.h"

namespace {

struct Run {
  int status;
  std::string plot;
  std::string console;
};

Run runOn(std::string_view data, std::size_t blockSize) {
  Run run;
  zchart::MemorySource source(data, blockSize);
  zchart::MemorySink plotSink(run.plot);
  zchart::MemorySink consoleSink(run.console);
  zchart::Console console(consoleSink, zchart::Console::Display::Buffered);
  run.status = zchart::runSequence(source, plotSink, "fuzz.plt", 1, console);
  console.finish();
  return run;
}

const std::string& chartFrame() {
  static const std::string frame = zchart::chartFrameBytes(1);
  return frame;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "run invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const Run whole = runOn(data, 64 * 1024);
  const std::string broken = zchart::checkRunInvariants(whole.status, whole.plot, whole.console, chartFrame());
  if (!broken.empty()) fail(broken);
  const Run pieces = runOn(data, 3);
  if (pieces.status != whole.status || pieces.plot != whole.plot || pieces.console != whole.console) {
    fail("the result depends on how the input is split into blocks");
  }
  return 0;
}
