// Runs the built zchart in a fresh folder and compares its console output,
// plot file and exit status whole. On Windows the console's lines end in
// CR LF, and the tests that need a terminal or POSIX device files are left
// out.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/plot_bytes.h"
#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace {

namespace fs = std::filesystem;
using zchart::readFile;
using zchart::writeFile;

// The console text `text` as zchart writes it on this platform.
std::string onConsole(std::string_view text) {
#ifdef _WIN32
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  return lines;
#else
  return std::string(text);
#endif
}

// Has to give the same legend records as example.dat, because tests that build their data from it
// compare the result with bytes cut from the example's plot.
const std::string kLegend =
    "1     -------\n2     -------\n3     Abcde\n4     Fghij\n"
    "5     -------\n6     -------\n7     -------\n8     -------\n";

class EndToEnd : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without a folder.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  fs::path path(const std::string& name) const { return folder_ / name; }

  // Runs zchart in the folder; standard input comes from `input` through a
  // pipe when given.
  zchart::ProcessResult run(const std::vector<std::string>& arguments,
                            std::optional<std::string> input = std::nullopt) {
    if (!input) return zchart::runZchart(folder_.path(), arguments);
    zchart::ProcessOptions options;
    options.feedInput = [&](int pipe) {
      zchart::writeAllTo(pipe, *input);
      // Closing the write end is what gives zchart its end of input; left open, a run that reads
      // /dev/stdin would wait for more.
      close(pipe);
    };
    return zchart::runZchart(folder_.path(), arguments, options);
  }

  // Runs zchart on `data` as in.dat, writing out.plt.
  zchart::ProcessResult runOn(std::string_view data, std::vector<std::string> extra = {}) {
    writeFile(path("in.dat"), data);
    std::vector<std::string> arguments{"in.dat", "out.plt"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments);
  }
  std::string plot() const { return readFile(path("out.plt")); }

  zchart::TemporaryFolder folder_;
};

// These constants are built at program start in the order they are written. kExamplePlot and
// kFrame have to stay above kFrameAndLegend, whose initializer calls frameAndLegendRecords and so
// reads both.
const std::string kExamplePlot = readFile(fs::path(ZCHART_FIXTURES_DIR) / "example.plt");
const std::string kExampleData = readFile(fs::path(ZCHART_EXAMPLES_DIR) / "example.dat");
// The chart frame at resolution 1, then the legend of the example.
const std::string kFrame = zchart::chartFrameBytes(1);
// The mark of 20 -30 3 against 50: the coefficient (-30 - j30)/(70 - j30) is about -0.207 -
// j0.517, which at 100 plot units to 1 is -20.7,-51.7, and the corner is put at -21,-52.
const std::string kFirstMark = "SP3;PU-21,-52;ER2,2\r\n";

// The example's plot up to the end of its `count`-th legend record.
std::string frameAndLegendRecords(int count) {
  // Starts behind the frame and steps past one CR LF per record; a count of 0 gives the bare
  // frame. The count has to stay within the lines the example has after its frame: beyond them
  // find returns npos, and npos + 2 wraps to 1.
  std::size_t end = kFrame.size();
  for (int i = 0; i < count; ++i) end = kExamplePlot.find("\r\n", end) + 2;
  return kExamplePlot.substr(0, end);
}
const std::string kFrameAndLegend = frameAndLegendRecords(8);

TEST_F(EndToEnd, PlotsTheExample) {
  // These two checks cover the fixture itself: other tests cut pieces out of it and rely on its
  // beginning with the frame.
  ASSERT_EQ(kExamplePlot.size(), 1008u);
  ASSERT_TRUE(kExamplePlot.starts_with(kFrame));
  const zchart::ProcessResult result = run({std::string(ZCHART_EXAMPLES_DIR) + "/example.dat", "out.plt"});
  EXPECT_EQ(result.console, onConsole("ZCHART .. Fine\n"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(plot(), kExamplePlot);
}

// Sets an environment variable for the programs started while it lives,
// then restores it.
class ScopedVariable {
 public:
  explicit ScopedVariable(const char* name) : name_(name) {
    const char* const value = std::getenv(name);
    // Copied into a string, because the pointer from getenv may go stale once set changes the
    // variable.
    if (value) saved_ = value;
  }
  ~ScopedVariable() { set(saved_ ? saved_->c_str() : nullptr); }
  void set(const char* value) const {
#ifdef _WIN32
    // An empty value makes _putenv_s remove the variable, so null and an empty string both unset
    // it here.
    _putenv_s(name_, value ? value : "");
#else
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
#endif
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// ZCHART_FORCE_PATH exists for tests and benchmarks: every name plots the
// same, and a name that is none is refused by name before any file is
// touched, so that a misspelt one never measures another path.
TEST_F(EndToEnd, ForcedPathsPlotAlikeAndAnUnknownOneIsRefused) {
  const ScopedVariable forced("ZCHART_FORCE_PATH");
  const std::string example = std::string(ZCHART_EXAMPLES_DIR) + "/example.dat";
  for (const char* name : {"plain", "sse2", "avx", "avx2"}) {
    forced.set(name);
    const zchart::ProcessResult result = run({example, "out.plt"});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(plot(), kExamplePlot) << name;
  }
  const struct {
    const char* name;
    const char* shown;
  } unknown[] = {{"AVX2", "\"AVX2\""}, {"avx512", "\"avx512\""}, {"plain ", "\"plain \""}, {"avx\n", "\"avx\\x0A\""}};
  // A name has to match exactly: other case, a trailing space or a trailing line end makes it
  // unknown. The message shows that line end as \x0A.
  for (const auto& [name, shown] : unknown) {
    forced.set(name);
    // Stands for an earlier plot. Finding it intact shows that the refusal comes before the plot
    // file is opened for writing.
    writeFile(path("out.plt"), "kept");
    const zchart::ProcessResult result = run({example, "out.plt"});
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_EQ(result.console, "") << shown;
    EXPECT_EQ(result.errors, onConsole("zchart: ZCHART_FORCE_PATH names no path: " + std::string(shown) +
                                       " (plain, sse2, avx or avx2)\n"));
    EXPECT_EQ(plot(), "kept") << shown;
  }
}

TEST_F(EndToEnd, ShowsTheUsageTextWithoutTouchingAnyFile) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"out.plt"}}) {
    const zchart::ProcessResult result = run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::count(result.console.begin(), result.console.end(), '\n'), 21);
    EXPECT_TRUE(result.console.starts_with(
        onConsole("ZCHART v1.0\n\nUso: ZCHART <datafile> <hpglfile> [risoluzione (default=1)]\n\n")));
    // The usage text ends with the example data file, byte for byte.
    EXPECT_TRUE(result.console.ends_with(
        onConsole("Esempio: (Z0=50; primo punto 20-j30 penna 3; secondo punto 13.2+j8 penna 4\n" + kExampleData)));
    EXPECT_TRUE(fs::is_empty(folder_.path()));
  }
}

TEST_F(EndToEnd, TakesTheResolutionOnlyFromExactlyThreeArguments) {
  // The value wraps to 16 bits, so 40000 gives 40000 - 65536 = -25536, and text that is not a
  // number gives 0. With 5 and x there are four arguments, and the default 1 is used instead of 5.
  const struct {
    std::vector<std::string> extra;
    const char* circle;
  } rows[] = {
      {{"5"}, "CI50,5;"}, {{"-3"}, "CI50,-3;"}, {{"abc"}, "CI50,0;"},
      {{"40000"}, "CI50,-25536;"}, {{"5", "x"}, "CI50,1;"},
  };
  for (const auto& row : rows) {
    const zchart::ProcessResult result = runOn(kExampleData, row.extra);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(plot().find(row.circle), std::string::npos) << row.circle;
    // The resolution affects only the frame: the legend and the marks behind it are the same bytes
    // in every row.
    EXPECT_TRUE(plot().ends_with(kExamplePlot.substr(kFrame.size())));
  }
}

TEST_F(EndToEnd, ReportsFilesThatCannotBeOpened) {
  writeFile(path("keep.plt"), "old contents");
  fs::create_directory(path("folder"));
  writeFile(path("in.dat"), kExampleData);
  // The data file is opened first: when both names are bad, as with missing.dat and
  // nowhere/out.plt, the message names the data file. A control byte appears as \x and two
  // upper-case hex digits, so byte 27 becomes \x1B.
  const struct {
    std::vector<std::string> arguments;
    std::string console;
  } rows[] = {
      {{"missing.dat", "keep.plt"}, "Impossibile aprire il file missing.dat\n"},
      {{"folder", "keep.plt"}, "Impossibile aprire il file folder\n"},
      {{"missing.dat", "nowhere/out.plt"}, "Impossibile aprire il file missing.dat\n"},
      {{"in.dat", "nowhere/out.plt"}, "Impossibile aprire il file nowhere/out.plt\n"},
      {{"in.dat", "folder"}, "Impossibile aprire il file folder\n"},
      // Control bytes in a name are shown escaped, so that a name cannot
      // drive the terminal; every other byte, a backslash too, as typed.
      {{"a\x1b]0;title\x07.dat", "keep.plt"}, "Impossibile aprire il file a\\x1B]0;title\\x07.dat\n"},
      {{"in.dat", "no\x1b[2Jwhere/\tout\x7f.plt"}, "Impossibile aprire il file no\\x1B[2Jwhere/\\x09out\\x7F.plt\n"},
      {{"dir\\a~.dat", "keep.plt"}, "Impossibile aprire il file dir\\a~.dat\n"},
  };
  for (const auto& row : rows) {
    const zchart::ProcessResult result = run(row.arguments);
    EXPECT_EQ(result.console, onConsole(row.console));
    EXPECT_EQ(result.status, 1);
    // A run that cannot open its data file must not empty an existing plot file.
    EXPECT_EQ(readFile(path("keep.plt")), "old contents");
  }
}

struct DataCase {
  const char* description;
  std::string data;
  std::string console;
  int status;
  std::optional<std::string> plot;  // nullopt: not checked
};

TEST_F(EndToEnd, EndsEveryRunWithTheRightMessageAndStatus) {
  const std::string header = "50\n" + kLegend;
  const std::string twoMarks = kExamplePlot;
  const std::string readFailure = "\nErrore lettura file dati\n";
  // Dots count the marks plotted so far, so a failure at point n leaves n - 1 dots and n - 1
  // marks. The point -50 0 against 50 makes the denominator R + Z0 + jX zero, hence two dots and
  // an error at point 3. A legend failure comes before the progress line, so ZCHART is not
  // printed. Words holding \x03 or \x1b, which the reader by itself accepts, are refused in a
  // whole run with nothing written after the frame.
  const DataCase rows[] = {
      {"no points", header, "ZCHART  Fine\n", 0, kFrameAndLegend},
      {"no final line end", header + "20 -30 3\n13.2 8 4", "ZCHART .. Fine\n", 0, twoMarks},
      {"Ctrl-Z after the last pen", header + "20 -30 3\n13.2 8 4\x1a" "1 1 1\n", "ZCHART .. Fine\n", 0, twoMarks},
      {"CR line ends", "50\r" + std::string("1 a\r2 b\r3 c\r4 d\r5 e\r6 f\r7 g\r8 h\r") + "20 -30 3\r",
       "ZCHART . Fine\n", 0, std::nullopt},
      {"unreadable point after two good ones", header + "20 -30 3\n13.2 8 4\nabc\n",
       "ZCHART .." + readFailure, 1, twoMarks},
      {"truncated last record", header + "20 -30 3\n13.2 8\n", "ZCHART ." + readFailure, 1,
       kFrameAndLegend + kFirstMark},
      {"real part then text", header + "20 x 3\n", "ZCHART " + readFailure, 1, kFrameAndLegend},
      {"empty file", "", "Errore nel file d'ingresso\n", 1, kFrame},
      {"reference impedance not a number", "- " + kLegend + "20 -30 3\n",
       "Errore nel file d'ingresso\n", 1, kFrame},
      {"wrong legend number", "50\n1 a\n2 b\n3 c\n4 d\n6 e\n", "Errore nel file d'ingresso\n", 1, std::nullopt},
      {"legend word with the label terminator", "50\n1 a\x03PD;\n", "Errore nel file d'ingresso\n", 1, kFrame},
      {"legend word with escape", "50\n1 \x1b.R\n", "Errore nel file d'ingresso\n", 1, kFrame},
      {"the eighth word missing at the end", "50\n1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8", "ZCHART  Fine\n", 0,
       std::nullopt},
      {"legend word of 80 bytes", "50\n1 " + std::string(80, 'w') + "\n", "Errore nel file d'ingresso\n", 1, kFrame},
      {"zero reference impedance", "0\n" + kLegend + "20 -30 3\n",
       "ZCHART \nErrore di calcolo nel punto 1\n", 1, kFrameAndLegend},
      {"the impedance -Z0 as the third point", header + "20 -30 3\n20 -30 3\n-50 0 1\n20 -30 3\n",
       "ZCHART ..\nErrore di calcolo nel punto 3\n", 1, kFrameAndLegend + kFirstMark + kFirstMark},
      {"infinite part", header + "+INF 0 1\n", "ZCHART \nErrore di calcolo nel punto 1\n", 1, kFrameAndLegend},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const zchart::ProcessResult result = runOn(row.data);
    EXPECT_EQ(result.console, onConsole(row.console));
    EXPECT_EQ(result.status, row.status);
    if (row.plot) {
      EXPECT_EQ(plot(), *row.plot);
    }
  }
}

TEST_F(EndToEnd, LegendFailureKeepsTheRecordsBeforeIt) {
  const zchart::ProcessResult result = runOn("50\n1 -------\n2 -------\n3 Abcde\n4 Fghij\n6 x\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(plot(), frameAndLegendRecords(4));
}

TEST_F(EndToEnd, CrOnlyLineEndsReadAsLineEnds) {
  std::string data = kExampleData;
  std::replace(data.begin(), data.end(), '\n', '\r');
  EXPECT_EQ(runOn(data).console, onConsole("ZCHART .. Fine\n"));
  EXPECT_EQ(plot(), kExamplePlot);
}

#ifdef _WIN32
// The plot file may not be the data file under any of its names: the
// folder's own name for it, another case, or a hard link.
TEST_F(EndToEnd, RefusesToWriteThePlotOverTheDataFile) {
  writeFile(path("in.dat"), kExampleData);
  // A hard link is a second name for the same file, so comparing names, even without regard to
  // case, would not catch it.
  fs::create_hard_link(path("in.dat"), path("hardlink.dat"));
  for (const char* plotFile : {"in.dat", ".\\in.dat", "./in.dat", "IN.DAT", "hardlink.dat"}) {
    SCOPED_TRACE(plotFile);
    const zchart::ProcessResult result = run({"in.dat", plotFile});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, onConsole(std::string("Impossibile aprire il file ") + plotFile + "\n"));
    EXPECT_EQ(readFile(path("in.dat")), kExampleData);
  }
}
#else
TEST_F(EndToEnd, AFullDiskIsReportedAfterTheWholeProgressLine) {
  writeFile(path("in.dat"), kExampleData);
  // Writes to /dev/full fail with no space left. Both points are read and shown before the error
  // is reported, and the status is 255, not the 1 of the failures tested above.
  const zchart::ProcessResult result = run({"in.dat", "/dev/full"});
  EXPECT_EQ(result.console, "ZCHART .. Fine\nErrore di scrittura del file /dev/full\n");
  EXPECT_EQ(result.status, 255);
}

TEST_F(EndToEnd, ReadsAPipeLikeARegularFile) {
  std::string data = "50\n" + kLegend;
  // Real parts run from 0 to 96, so R + 50 stays positive and no point stops the run. The text is
  // about 160 KB, more than a Linux pipe holds by default, so it reaches zchart in several pieces.
  for (int i = 0; i < 20000; ++i) data += std::to_string(i % 97) + " " + std::to_string(i % 89 - 44) + " 3\n";
  const zchart::ProcessResult fromFile = runOn(data);
  const std::string filePlot = plot();
  // Without this, a piped run that wrote nothing would pass on the plot left by the first run.
  fs::remove(path("out.plt"));
  const zchart::ProcessResult fromPipe = run({"/dev/stdin", "out.plt"}, data);
  EXPECT_EQ(fromPipe.status, 0);
  EXPECT_EQ(fromPipe.console, fromFile.console);
  EXPECT_EQ(fromPipe.console.size(), std::string("ZCHART  Fine\n").size() + 20000);
  EXPECT_EQ(plot(), filePlot);
}

// Reads from `descriptor` until `needle` has arrived or `seconds` pass.
std::string readUntil(int descriptor, std::string_view needle, std::string text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The text passed in is searched first, so a needle that came with an earlier read returns at
  // once. On a timeout the partial text is returned, and the caller's comparison shows it.
  while (text.find(needle) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char bytes[256];
    const ssize_t count = read(descriptor, bytes, sizeof bytes);
    if (count <= 0) break;
    text.append(bytes, static_cast<std::size_t>(count));
  }
  return text;
}

TEST_F(EndToEnd, ShowsEachDotAtOnceOnATerminal) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The other side of the pair can be opened only after grantpt and unlockpt have been called.
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);

  std::string early, whole;
  zchart::ProcessOptions options;
  options.output = zchart::ProcessOptions::Output::Path;
  // zchart writes to the terminal side, while readUntil takes what arrives at the side held here.
  options.outputPath = ptsname(terminal);
  options.feedInput = [&](int input) {
    // The first point's dot must reach the terminal while the input is
    // still open, long before the program ends.
    zchart::writeAllTo(input, "50\n" + kLegend + "20 -30 3\n");
    // The second point is not sent until this wait ends. If zchart held its output back until the
    // end, the wait would run out after 20 seconds and early would lack the dot.
    early = readUntil(terminal, "ZCHART .", {}, 20);
    zchart::writeAllTo(input, "13.2 8 4\n");
    close(input);
    // The terminal turns each line end into CR LF.
    whole = readUntil(terminal, "Fine\r\n", early, 20);
  };
  const zchart::ProcessResult result = zchart::runZchart(folder_.path(), {"/dev/stdin", "out.plt"}, options);
  close(terminal);
  EXPECT_EQ(early, "ZCHART .");
  EXPECT_EQ(whole, "ZCHART .. Fine\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(plot(), kExamplePlot);
}
#endif

}  // namespace
