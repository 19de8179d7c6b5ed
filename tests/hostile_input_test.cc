// Huge data files of one endless value, streamed through a pipe: memory must
// stay flat and each must end as its value's rules say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace zchart {
namespace {

// The stream is 12.5 times the peak limit, 204800 KiB against 16384, so a reader that kept the
// value in memory would exceed the limit well before the end.
constexpr std::size_t kTotalBytes = 200u * 1024 * 1024;
constexpr long kPeakLimitKilobytes = 16 * 1024;

const std::string kHeader = "50\n1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h\n";

struct HostileCase {
  const char* description;
  std::string prefix;
  char filler;
  std::string console;
  int status;
};

TEST(HostileInput, TwoHundredMegabytesOfOneValueInConstantMemory) {
#ifdef ZCHART_SANITIZED
  GTEST_SKIP() << "sanitizer shadow memory makes peak memory meaningless";
#endif
#ifdef ZCHART_EMULATOR
  GTEST_SKIP() << "the peak is the emulator's, whose own memory and code cache make it meaningless";
#endif
  const HostileCase rows[] = {
      {"one word", "50\n1 ", 'w', "Errore nel file d'ingresso\n", 1},
      {"one run of digits", kHeader, '7', "ZCHART \nErrore lettura file dati\n", 1},
      {"one run of white space", kHeader, ' ', "ZCHART  Fine\n", 0},
  };
  const TemporaryFolder folder;
  const std::string block(1024 * 1024, '\0');
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const std::string filler(block.size(), row.filler);
    ProcessOptions options;
    // The lambda holds row and filler by reference; both outlive the runZchart call below, which
    // is where it is used.
    options.feedInput = [&](int pipe) {
      if (writeAllTo(pipe, row.prefix)) {
        for (std::size_t written = 0; written < kTotalBytes; written += filler.size()) {
          // A failed write just ends the feeding, because the program may reach its verdict and
          // exit before taking all 200 blocks of 1 MiB.
          if (!writeAllTo(pipe, filler)) break;
        }
      }
      // Closing gives the reader its end of input, which the white space row needs before it can
      // finish with status 0.
      close(pipe);
    };
    const ProcessResult result = runZchart(folder.path(), {"/dev/stdin", "out.plt"}, options);
    EXPECT_EQ(result.console, row.console);
    EXPECT_EQ(result.status, row.status);
    EXPECT_LT(result.peakResidentKilobytes, kPeakLimitKilobytes);
  }
}

}  // namespace
}  // namespace zchart
