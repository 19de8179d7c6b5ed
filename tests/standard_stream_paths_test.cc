// Paths that name a standard descriptor (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, a link to one of them), in all three programs: a path
// naming open standard output writes through it, where the shell left it,
// and a path naming a descriptor that was closed at start cannot be opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

enum class Program { Zchart, Svg, Touchstone };

const char* binaryOf(Program program) {
  switch (program) {
    case Program::Zchart: return ZCHART_BINARY;
    case Program::Svg: return ZCHART_SVG_BINARY;
    case Program::Touchstone: return ZCHART_TOUCHSTONE_BINARY;
  }
  return "";
}

class StandardStreamPaths : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    fs::copy_file(fs::path(ZCHART_EXAMPLES_DIR) / "example.dat", folder_ / "in.dat");
    fs::copy_file(fs::path(ZCHART_FIXTURES_DIR) / "example.plt", folder_ / "in.plt");
    fs::copy_file(fs::path(ZCHART_EXAMPLES_DIR) / "rlc_sweep.s1p", folder_ / "in.s1p");
    fs::create_symlink("/dev/stdout", folder_ / "link");
    ASSERT_EQ(run(Program::Zchart, {"in.dat", "reference.plt"}).status, 0);
    ASSERT_EQ(run(Program::Svg, {"in.plt", "reference.svg"}).status, 0);
    ASSERT_EQ(run(Program::Touchstone, {"-o", "reference.dat", "in.s1p"}).status, 0);
  }

  ProcessResult run(Program program, const std::vector<std::string>& arguments,
                    const ProcessOptions& options = {}) {
    return runProgram(binaryOf(program), folder_.path(), arguments, options);
  }

  // What the program writes into a regular file of its own.
  std::string reference(Program program) const {
    switch (program) {
      case Program::Zchart: return readFile(folder_ / "reference.plt");
      case Program::Svg: return readFile(folder_ / "reference.svg");
      case Program::Touchstone: return readFile(folder_ / "reference.dat");
    }
    return {};
  }

  // Runs the program with standard output on `file`, opened as `>> file`
  // or as `> file` after `before` was written through it, then writes a
  // footer through the same descriptor, as a shell's next command would.
  ProcessResult runInto(const fs::path& file, bool appends, const std::string& before, Program program,
                        const std::vector<std::string>& arguments) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (appends ? O_APPEND : O_TRUNC);
    const int descriptor = open(file.c_str(), flags, 0644);
    if (descriptor < 0) return {-1, {}, {}, 0};
    if (!appends) writeAllTo(descriptor, before);
    ProcessOptions options;
    options.output = Output::Descriptor;
    options.outputDescriptor = descriptor;
    const ProcessResult result = run(program, arguments, options);
    writeAllTo(descriptor, "footer\n");
    close(descriptor);
    return result;
  }

  TemporaryFolder folder_;
};

struct OutputIdentityCase {
  const char* name;
  Program program;
  std::vector<std::string> arguments;
  bool appends;  // `>> log` holding "KEEP\n"; otherwise `> log` after "header\n"
};

TEST_F(StandardStreamPaths, OutputIdentity) {
  const OutputIdentityCase cases[] = {
      {"zchart appending to a log", Program::Zchart, {"in.dat", "/dev/stdout"}, true},
      {"zchart between a header and a footer", Program::Zchart, {"in.dat", "/dev/fd/1"}, false},
      {"zchart through a link to /dev/stdout", Program::Zchart, {"in.dat", "link"}, true},
      {"zchart-svg between a header and a footer", Program::Svg, {"in.plt", "/dev/stdout"}, false},
      {"zchart-svg appending to a log", Program::Svg, {"in.plt", "/proc/self/fd/1"}, true},
      {"zchart-svg through a link to /dev/stdout", Program::Svg, {"in.plt", "link"}, false},
      {"zchart-touchstone appending to a log", Program::Touchstone, {"-o", "/dev/stdout", "in.s1p"}, true},
      {"zchart-touchstone between a header and a footer",
       Program::Touchstone,
       {"-o", "/dev/fd/1", "in.s1p"},
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path log = folder_ / "log";
    const std::string before = test.appends ? "KEEP\n" : "header\n";
    if (test.appends) writeFile(log, before);
    const ProcessResult result = runInto(log, test.appends, before, test.program, test.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(sameBytes(readFile(log), before + reference(test.program) + "footer\n"));
    // zchart's console moves out of the plot's way.
    EXPECT_EQ(result.errors, test.program == Program::Zchart ? "ZCHART .. Fine\n" : "");
    fs::remove(log);
  }
}

TEST_F(StandardStreamPaths, APlotCutShortOnStandardOutputKeepsWhatCameBeforeIt) {
  const std::string header = "header\n";
  // Not on a line end of the plot, so that the limit cuts a line in two.
  constexpr long kLimit = 700;
  const std::string plot = reference(Program::Zchart);
  const std::size_t wholeLines = plot.rfind("\r\n", kLimit - header.size() - 2) + 2;
  ASSERT_NE(wholeLines + header.size(), static_cast<std::size_t>(kLimit));
  const int descriptor = open((folder_ / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(descriptor, 0);
  writeAllTo(descriptor, header);
  ProcessOptions options;
  options.output = Output::Descriptor;
  options.outputDescriptor = descriptor;
  options.fileSizeLimit = kLimit;
  const ProcessResult result = run(Program::Zchart, {"in.dat", "/dev/stdout"}, options);
  close(descriptor);
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(sameBytes(readFile(folder_ / "log"), header + plot.substr(0, wholeLines)));
}

// Standard output appended to (>> log) while another process appends to the
// log too: when a write then fails, zchart cuts away only its own bytes
// after its last whole line, and never the other writer's.
TEST_F(StandardStreamPaths, AWriteFailureBesideAnotherAppenderCutsOnlyItsOwnBytes) {
  const fs::path log = folder_ / "log";
  writeFile(log, "KEEP\n");
  const std::string other = "OTHER WRITER'S LINE\n";
  const int descriptor = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  const std::string header = readFile(folder_ / "in.dat").substr(0, readFile(folder_ / "in.dat").find("20"));
  std::string points;
  for (int i = 0; i < 40000; ++i) points += "20 -30 3\n";
  ProcessOptions options;
  options.output = Output::Descriptor;
  options.outputDescriptor = descriptor;
  // The first flush of the plot, then the other line, then the rest,
  // which runs into the limit part way through a write.
  options.fileSizeLimit = 1500000;
  options.feedInput = [&](int pipe) {
    writeAllTo(pipe, header + points);
    while (fs::file_size(log) <= 5) usleep(1000);
    std::FILE* out = std::fopen(log.c_str(), "ab");
    std::fputs(other.c_str(), out);
    std::fclose(out);
    for (int i = 0; i < 3; ++i) writeAllTo(pipe, points);
    close(pipe);
  };
  const ProcessResult result = run(Program::Zchart, {"/dev/stdin", "/dev/stdout"}, options);
  close(descriptor);
  EXPECT_EQ(result.status, 255);
  std::string logged = readFile(log);
  ASSERT_TRUE(logged.starts_with("KEEP\n"));
  const std::size_t otherAt = logged.find(other);
  ASSERT_NE(otherAt, std::string::npos);
  // Without the other line, zchart's bytes: a beginning of its plot that
  // ends at a line's end.
  const std::string own = logged.substr(5, otherAt - 5) + logged.substr(otherAt + other.size());
  const std::string mark = "SP3;PU-21,-52;ER2,2\r\n";
  std::string plot = reference(Program::Zchart).substr(0, reference(Program::Zchart).find(mark));
  while (plot.size() < own.size()) plot += mark;
  EXPECT_TRUE(own.ends_with("\r\n"));
  EXPECT_TRUE(sameBytes(own, plot.substr(0, own.size())));
}

struct InputAsOutputCase {
  const char* name;
  Program program;
  std::vector<std::string> arguments;
  const char* input;
  // Standard output opened on the input as `>> input`, or as `1<> input`.
  bool appends;
  std::string errors;
  // zchart fails its run; the companions refuse the command.
  int status;
};

// No program writes on its input through standard output, under any name:
// zchart's console moves to standard error to say so.
TEST_F(StandardStreamPaths, OutputIdentityKeepsTheInputWhenStandardOutputIsIt) {
  const InputAsOutputCase cases[] = {
      {"zchart, the plot on standard output", Program::Zchart, {"in.dat", "/dev/stdout"}, "in.dat", true,
       "Errore di scrittura del file in.dat\n", 1},
      {"zchart, its console appending", Program::Zchart, {"in.dat", "out"}, "in.dat", true,
       "Errore di scrittura del file in.dat\n", 1},
      {"zchart, its console over the data", Program::Zchart, {"in.dat", "out"}, "in.dat", false,
       "Errore di scrittura del file in.dat\n", 1},
      {"zchart-svg", Program::Svg, {"in.plt", "/dev/stdout"}, "in.plt", true,
       "zchart-svg: /dev/stdout is the plot file itself; it is left as it is\n", 2},
      {"zchart-touchstone", Program::Touchstone, {"-o", "/dev/stdout", "in.s1p"}, "in.s1p", true,
       "zchart-touchstone: /dev/stdout is the input file: not overwritten\n", 2},
      {"zchart-touchstone over its input", Program::Touchstone, {"in.s1p"}, "in.s1p", false,
       "zchart-touchstone: standard output is the input file: not overwritten\n", 2},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string input = readFile(folder_ / test.input);
    const int descriptor =
        open((folder_ / test.input).c_str(), (test.appends ? O_WRONLY | O_APPEND : O_RDWR) | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ProcessOptions options;
    options.output = Output::Descriptor;
    options.outputDescriptor = descriptor;
    const ProcessResult result = run(test.program, test.arguments, options);
    close(descriptor);
    EXPECT_EQ(result.status, test.status);
    EXPECT_EQ(result.errors, test.errors);
    EXPECT_EQ(readFile(folder_ / test.input), input);
    EXPECT_FALSE(fs::exists(folder_ / "out"));
  }
}

struct ClosedDescriptorCase {
  const char* name;
  Program program;
  std::vector<std::string> arguments;
  int closed;  // the standard descriptor closed at start
  int status;
  // On zchart's console or the companion's standard error, unless that is
  // the descriptor closed.
  std::string message;
};

TEST_F(StandardStreamPaths, ClosedDescriptors) {
  const ClosedDescriptorCase cases[] = {
      {"zchart, /dev/stdout", Program::Zchart, {"in.dat", "/dev/stdout"}, 1, 1, ""},
      {"zchart, /proc/self/fd/1", Program::Zchart, {"in.dat", "/proc/self/fd/1"}, 1, 1, ""},
      {"zchart, /dev/stdin", Program::Zchart, {"/dev/stdin", "out"}, 0, 1, "Impossibile aprire il file /dev/stdin\n"},
      {"zchart, /dev/stderr", Program::Zchart, {"in.dat", "/dev/stderr"}, 2, 1,
       "Impossibile aprire il file /dev/stderr\n"},
      {"zchart, /dev/null stays a file", Program::Zchart, {"in.dat", "/dev/null"}, 1, 0, ""},
      {"zchart-svg, /dev/stdout", Program::Svg, {"in.plt", "/dev/stdout"}, 1, 255,
       "zchart-svg: cannot create the SVG file /dev/stdout\n"},
      {"zchart-svg, a link to /dev/stdout", Program::Svg, {"in.plt", "link"}, 1, 255,
       "zchart-svg: cannot create the SVG file link\n"},
      {"zchart-svg, /dev/stdin", Program::Svg, {"/dev/stdin", "out"}, 0, 1,
       "zchart-svg: cannot open the plot file /dev/stdin\n"},
      {"zchart-svg, /dev/fd/0", Program::Svg, {"/dev/fd/0", "out"}, 0, 1,
       "zchart-svg: cannot open the plot file /dev/fd/0\n"},
      {"zchart-svg, /dev/null stays a file", Program::Svg, {"in.plt", "/dev/null"}, 1, 0, ""},
      {"zchart-svg, -", Program::Svg, {"in.plt", "-"}, 1, 255, "zchart-svg: cannot create the SVG file -\n"},
      {"zchart-touchstone, standard output", Program::Touchstone, {"in.s1p"}, 1, 255,
       "zchart-touchstone: cannot create standard output\n"},
      {"zchart-touchstone, /dev/stdout", Program::Touchstone, {"-o", "/dev/stdout", "in.s1p"}, 1, 255,
       "zchart-touchstone: cannot create /dev/stdout\n"},
      {"zchart-touchstone, /dev/stdin", Program::Touchstone, {"--match", "10", "--ports", "1", "/dev/stdin"}, 0, 1,
       "zchart-touchstone: cannot open /dev/stdin\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ProcessOptions options;
    options.output = test.closed == 1 ? Output::Closed : Output::Captured;
    options.closeInput = test.closed == 0;
    options.closeError = test.closed == 2;
    const ProcessResult result = run(test.program, test.arguments, options);
    EXPECT_EQ(result.status, test.status);
    EXPECT_EQ(test.program == Program::Zchart ? result.console : result.errors, test.message);
    EXPECT_FALSE(fs::exists(folder_ / "out"));
    fs::remove(folder_ / "out");
  }
}

}  // namespace
}  // namespace zchart
