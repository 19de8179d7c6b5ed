// Generated data files, valid, truncated at every byte and randomly
// corrupted: every run must end in a well-formed state.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/console.h"
#include "app/run_sequence.h"
#include "support/memory_streams.h"
#include "support/plot_bytes.h"
#include "support/run_invariants.h"
#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace zchart {
namespace {

// Built with the same 1 that the in-memory runs pass to runSequence; the binary is run without
// that argument and must still draw this frame.
const std::string kFrame = chartFrameBytes(1);

// Runs the whole sequence in memory and checks what it left.
void expectWellFormedRun(std::string_view data, std::size_t blockSize) {
  std::string plot;
  std::string consoleBytes;
  MemorySource source(data, blockSize);
  MemorySink plotSink(plot);
  MemorySink consoleSink(consoleBytes);
  Console console(consoleSink, Console::Display::Buffered);
  const int status = runSequence(source, plotSink, "out.plt", 1, console);
  // Has to come before consoleBytes is checked, since a buffered console may still hold text back.
  console.finish();
  // The check returns its finding as text, empty when the run is well formed, so comparing with ""
  // prints what was wrong.
  EXPECT_EQ(checkRunInvariants(status, plot, consoleBytes, kFrame), "")
      << testing::PrintToString(std::string(data));
  // Asked of failed runs too: whatever the data, the sequence must have closed both streams by the
  // time it returns.
  EXPECT_TRUE(source.closed());
  EXPECT_TRUE(plotSink.closed());
}

// A valid data file in the many shapes that writers of such files use.
std::string generateDataFile(std::mt19937& random) {
  // Gives 0 to n - 1, so n must be at least 1.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char* separators[] = {" ", "\t", "\n", "\r\n", "  \t", "\r"};
  auto separator = [&] { return std::string(separators[pick(6)]); };
  auto real = [&] {
    const char* forms[] = {"%.0f", "%.3f", "%g", "%.6e", "%.9g", "%+.2f"};
    char text[64];
    const double value = std::uniform_real_distribution<double>(-300, 300)(random);
    std::snprintf(text, sizeof text, forms[pick(6)], value);
    return std::string(text);
  };
  std::string data = std::to_string(1 + pick(600)) + separator();
  for (int entry = 1; entry <= 8; ++entry) {
    std::string word;
    // Counts down to 0 inclusive, which makes 1 to 12 characters: a word is not left empty.
    for (int i = pick(12); i >= 0; --i) {
      const char alphabet[] = "abcXYZ-_%09.\x01\x7f\x80\xe9\xff";
      // The - 1 keeps the literal's terminating null out of the draw.
      word += alphabet[pick(sizeof alphabet - 1)];
    }
    data += std::to_string(entry) + separator() + word + "\n";
  }
  // From 0 to 29 points, so a file may have none. The last number runs from -2 to 17, which
  // reaches outside the entries 1 to 8 written above.
  for (int i = pick(30); i > 0; --i) {
    data += real() + separator() + real() + separator() + std::to_string(pick(20) - 2) + "\n";
  }
  return data;
}

TEST(RunInvariants, HoldForValidTruncatedAndCorruptedFiles) {
  // The fixed seed repeats the same files from run to run, so a failure can be reproduced with the
  // same standard library.
  std::mt19937 random(12345);
  for (int file = 0; file < 60; ++file) {
    const std::string data = generateDataFile(random);
    // Both ends count: length 0 is the empty file and data.size() the whole one. The block size
    // goes round 1 to 5, so block ends fall at different places in the text.
    for (std::size_t length = 0; length <= data.size(); ++length) {
      expectWellFormedRun(std::string_view(data).substr(0, length), 1 + length % 5);
    }
    // The number of edits follows corruption % 4 and their kind corruption % 3. As 4 and 3 share
    // no factor, all twelve pairs occur: corruption 7 makes 4 edits, each an insertion.
    for (int corruption = 0; corruption < 100; ++corruption) {
      std::string corrupted = data;
      for (int edits = 1 + corruption % 4; edits > 0; --edits) {
        // size() - 1 needs a string that is not empty. The eight entries alone take over 30 bytes
        // and at most four are erased, so it holds.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, corrupted.size() - 1)(random);
        const char byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        switch (corruption % 3) {
          case 0: corrupted[at] = byte; break;
          case 1: corrupted.insert(at, 1, byte); break;
          default: corrupted.erase(at, 1); break;
        }
      }
      expectWellFormedRun(corrupted, 64 * 1024);
    }
  }
}

struct RunOutput {
  int status;
  std::string plot;
  std::string console;
  friend bool operator==(const RunOutput&, const RunOutput&) = default;
};

// Runs like expectWellFormedRun but hands the results back, so that runs of the same data with
// different block sizes can be compared whole.
RunOutput runInMemory(std::string_view data, std::size_t blockSize) {
  RunOutput output{0, {}, {}};
  MemorySource source(data, blockSize);
  MemorySink plotSink(output.plot);
  MemorySink consoleSink(output.console);
  Console console(consoleSink, Console::Display::Buffered);
  output.status = runSequence(source, plotSink, "out.plt", 1, console);
  console.finish();
  return output;
}

// One byte a block leaves no point whole in a block, so every point is read,
// mapped and written on its own; whole blocks read and map points in
// batches. A fault anywhere in a batch must leave the same plot and console.
TEST(RunInvariants, BatchesGiveWhatOnePointAtATimeGives) {
  const std::string faults[] = {"-50 0 1\n", "abc\n", "1 2\n", "\x1a", "+INF 0 3\n", "1e40 0 2\n",
                                "12345678901234567890 0.5 1\n", "1 -2.5e-3 70000\n"};
  std::mt19937 random(424242);
  for (int file = 0; file < 200; ++file) {
    std::string data = "50\n1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h\n";
    for (int point = 0; point < 300; ++point) {
      // One chance in a hundred before each of 300 points: about three faults a file, and none in
      // about one file of twenty, which covers unbroken batches as well.
      if (std::uniform_int_distribution<int>(0, 99)(random) == 0) {
        data += faults[std::uniform_int_distribution<std::size_t>(0, std::size(faults) - 1)(random)];
      }
      // The points follow from their index alone; point 10 is "10.3 -10 3" and, as a multiple of
      // 5, ends in "\r\n".
      data += std::to_string(point % 97) + "." + std::to_string(point % 7) + " -" + std::to_string(point % 89) +
              " " + std::to_string(1 + point % 8) + (point % 5 == 0 ? "\r\n" : "\n");
    }
    const RunOutput onePointAtATime = runInMemory(data, 1);
    const RunOutput batched = runInMemory(data, 64 * 1024);
    // Compared inside ASSERT_TRUE with sizes in the message, so a failure does not print both
    // plots in full.
    ASSERT_TRUE(batched == onePointAtATime) << "file " << file << ": " << batched.console.size() << " / "
                                            << onePointAtATime.console.size() << " console bytes";
    ASSERT_TRUE(runInMemory(data, 4093) == onePointAtATime) << "file " << file;
  }
}

TEST(RunInvariants, HoldForTheBinaryOnEveryTruncationOfTheExample) {
  const TemporaryFolder folder;
  const std::string example = readFile(std::filesystem::path(ZCHART_EXAMPLES_DIR) / "example.dat");
  // An empty example would leave the loop just length 0 to try, and the test would pass having
  // shown almost nothing.
  ASSERT_FALSE(example.empty());
  for (std::size_t length = 0; length <= example.size(); ++length) {
    writeFile(folder / "in.dat", example.substr(0, length));
    const ProcessResult result = runZchart(folder.path(), {"in.dat", "out.plt"});
    EXPECT_EQ(checkRunInvariants(result.status, readFile(folder / "out.plt"), result.console, kFrame), "")
        << "first " << length << " bytes";
  }
}

}  // namespace
}  // namespace zchart
