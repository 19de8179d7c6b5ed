// Runs in which the plot file, the console or the data file share a stream
// with something else: a reader that goes away, closed standard
// descriptors, one file named twice, a file size limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/same_bytes.h"
#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace zchart {
namespace {

namespace fs = std::filesystem;
using Output = ProcessOptions::Output;

// More points than one 64 KiB block of console text holds, so that the
// console is written while the plot file is still being written.
constexpr int kPoints = 70000;

// Three numbers a point: 0 to 96, -44 to 44, and 1 to 8. Point 100, for one, is "3 -33 5". All are
// valid, so a run over them should end with status 0.
std::string manyPoints() {
  std::string data = "50\n1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h\n";
  for (int i = 0; i < kPoints; ++i) {
    data += std::to_string(i % 97) + " " + std::to_string(i % 89 - 44) + " " + std::to_string(1 + i % 8) + "\n";
  }
  return data;
}

// One dot a point makes 7 + 70000 + 6 = 70013 bytes, more than the 65536 of one block.
const std::string kProgress = "ZCHART " + std::string(kPoints, '.') + " Fine\n";
const std::string kExampleData = readFile(fs::path(ZCHART_EXAMPLES_DIR) / "example.dat");
const std::string kExamplePlot = readFile(fs::path(ZCHART_FIXTURES_DIR) / "example.plt");

// Gives each test its own folder with the large data file and a reference plot, which the binary
// itself writes in an ordinary run. The tests then ask whether an unusual stream changes that
// plot. A failed assertion in SetUp keeps the test body from running.
class SharedStreams : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    writeFile(folder_ / "in.dat", manyPoints());
    const ProcessResult reference = runZchart(folder_.path(), {"in.dat", "reference.plt"});
    ASSERT_EQ(reference.status, 0);
    ASSERT_TRUE(sameBytes(reference.console, kProgress));
    referencePlot_ = readFile(folder_ / "reference.plt");
  }
  std::string plot() const { return readFile(folder_ / "out.plt"); }

  TemporaryFolder folder_;
  std::string referencePlot_;
};

TEST_F(SharedStreams, AConsoleWhoseReaderHasGoneStillGivesTheWholePlot) {
  ProcessOptions options;
  options.output = Output::ReaderGone;
  const ProcessResult result = runZchart(folder_.path(), {"in.dat", "out.plt"}, options);
  // Losing the console does not count as a failure: the status stays 0 and the plot must be
  // complete.
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(sameBytes(plot(), referencePlot_));
}

TEST_F(SharedStreams, APlotReaderThatStopsEarlyIsAWriteFailure) {
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
  std::string received(3, '\0');
  ProcessOptions options;
  // Opening a FIFO to read waits until a writer opens it, so this has to run while the program
  // does. It takes three bytes and closes, which leaves the program's later writes without a
  // reader.
  options.feedInput = [&](int input) {
    close(input);
    const int fifo = open((folder_ / "fifo").c_str(), O_RDONLY);
    if (fifo < 0) return;
    // A failed read returns -1, which would turn into a huge size without the max; 0 leaves
    // received empty and the comparison below fails plainly.
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(fifo, received.data(), 3))));
    close(fifo);
  };
  const ProcessResult result = runZchart(folder_.path(), {"in.dat", "fifo"}, options);
  EXPECT_EQ(received, "IN;");
  EXPECT_EQ(result.status, 255);
  // All the dots come before the error line: a plot that can't be written doesn't stop the points
  // from being counted on the console.
  EXPECT_TRUE(sameBytes(result.console, kProgress + "Errore di scrittura del file fifo\n"));
}

TEST_F(SharedStreams, AFileCutShortByAFullDiskEndsWithAWholeLine) {
  // Not on a line end, so that the limit cuts a mark record in two.
  constexpr long kLimit = 100003;
  // Looks at the last two bytes within the limit. Were they a line end, the cut would already fall
  // between lines and the test would prove nothing.
  ASSERT_NE(referencePlot_.substr(kLimit - 2, 2), "\r\n");
  ProcessOptions options;
  options.fileSizeLimit = kLimit;
  const ProcessResult result = runZchart(folder_.path(), {"in.dat", "out.plt"}, options);
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(sameBytes(result.console, kProgress + "Errore di scrittura del file out.plt\n"));
  const std::string cut = plot();
  // Searches back from the last place where a "\r\n" still fits under the limit; adding 2 keeps
  // that line end. If it starts at 99990, the file must hold 99992 bytes, not 100003.
  const std::size_t wholeLines = referencePlot_.rfind("\r\n", kLimit - 2) + 2;
  EXPECT_TRUE(sameBytes(cut, referencePlot_.substr(0, wholeLines)));
}

// A newly opened file gets the lowest free descriptor. With 0, 1 and 2 closed, the data or plot
// file could take the number the console writes to, and progress text would end up inside it.
TEST_F(SharedStreams, ClosedStandardDescriptorsNeverBecomeTheDataOrPlotFile) {
  ProcessOptions options;
  options.output = Output::Closed;
  options.closeInput = true;
  options.closeError = true;
  const ProcessResult result = runZchart(folder_.path(), {"in.dat", "out.plt"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(sameBytes(plot(), referencePlot_));
}

TEST_F(SharedStreams, RefusesToWriteThePlotOverTheDataFile) {
  writeFile(folder_ / "small.dat", kExampleData);
  // The relative target is resolved from the link's own folder, not from where the test runs.
  fs::create_symlink("small.dat", folder_ / "symlink.dat");
  fs::create_hard_link(folder_ / "small.dat", folder_ / "hardlink.dat");
  // The same file by its own name, another spelling, a symbolic link and a hard link. Comparing
  // path text would catch just the first, and resolving links would still miss the last.
  for (const char* plotFile : {"small.dat", "./small.dat", "symlink.dat", "hardlink.dat"}) {
    SCOPED_TRACE(plotFile);
    const ProcessResult result = runZchart(folder_.path(), {"small.dat", plotFile});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, std::string("Impossibile aprire il file ") + plotFile + "\n");
    // Read again after every attempt: the refusal has to come before anything truncates the file.
    EXPECT_EQ(readFile(folder_ / "small.dat"), kExampleData);
  }
}

// Tried with standard output as a file and as a pipe. In both, standard output must hold the plot
// bytes alone, with no progress text mixed in.
TEST_F(SharedStreams, APlotOnStandardOutputMovesTheConsoleToStandardError) {
  writeFile(folder_ / "small.dat", kExampleData);
  ProcessOptions toFile;
  toFile.output = Output::Path;
  toFile.outputPath = folder_ / "out.plt";
  const ProcessResult intoFile = runZchart(folder_.path(), {"small.dat", "/dev/stdout"}, toFile);
  EXPECT_EQ(intoFile.status, 0);
  EXPECT_EQ(plot(), kExamplePlot);
  EXPECT_EQ(intoFile.errors, "ZCHART .. Fine\n");

  ProcessOptions toPipe;
  toPipe.output = Output::CapturedPipe;
  const ProcessResult intoPipe = runZchart(folder_.path(), {"small.dat", "/dev/stdout"}, toPipe);
  EXPECT_EQ(intoPipe.status, 0);
  // The console field holds what came through standard output, which here is the plot.
  EXPECT_EQ(intoPipe.console, kExamplePlot);
  EXPECT_EQ(intoPipe.errors, "ZCHART .. Fine\n");
}

}  // namespace
}  // namespace zchart
