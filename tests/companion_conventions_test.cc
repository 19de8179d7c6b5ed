// The conventions the two companions share, through the built programs:
// exit statuses (0 done, 1 an input that cannot be read, 2 the command
// line, 255 an output not written in full), options with "--opt=value" and
// "--", "-" as a standard stream; and, in all three programs, arguments as
// given, wildcards included (MinGW's C runtime would expand them).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace zchart {
namespace {

namespace fs = std::filesystem;

// Text as written on POSIX systems: Windows ends the lines of messages and
// data files in CR LF.
std::string lineEndsAsLf(std::string text) {
  // Drops every CR, also one that stands alone, so no expected text may contain one.
  std::erase(text, '\r');
  return text;
}

// One run of a program and what must come of it. The names in `arguments` refer to the files that
// the test writes into the case's folder. An empty `message` is found in any text, so such a case
// says nothing about the messages.
struct ConventionCase {
  // Shown by SCOPED_TRACE, so that a failure names its case.
  const char* rule;
  const char* binary;
  std::vector<std::string> arguments;
  int status;
  // Standard error holds it (zchart's console, for zchart).
  std::string message;
  // What else must hold of the folder and standard output; empty when
  // nothing else.
  std::function<std::string(const fs::path& folder, const std::string& output)> check;
};

// This and the next two functions make a check, which returns an empty string when all is well and
// otherwise the complaint, for EXPECT_EQ to print. The lambdas capture by value because they run
// long after the maker's parameters are gone.
std::function<std::string(const fs::path&, const std::string&)> fileHolds(std::string name, std::string text) {
  return [name, text](const fs::path& folder, const std::string&) -> std::string {
    // Asked first, so that a missing file is told apart from one with the wrong text.
    if (!fs::exists(folder / name)) return name + " was not written";
    return lineEndsAsLf(readFile(folder / name)).find(text) == std::string::npos ? name + " lacks " + text : "";
  };
}

// The test passes the output through lineEndsAsLf before the check sees it, so `text` ends its
// lines in \n alone; fileHolds does the same for the file it reads.
std::function<std::string(const fs::path&, const std::string&)> outputHolds(std::string text) {
  return [text](const fs::path&, const std::string& output) -> std::string {
    return output.find(text) == std::string::npos ? "standard output lacks " + text : "";
  };
}

// For runs that must stop before they leave an output file behind.
std::function<std::string(const fs::path&, const std::string&)> absent(std::string name) {
  return [name](const fs::path& folder, const std::string&) -> std::string {
    return fs::exists(folder / name) ? name + " was written" : "";
  };
}

TEST(CompanionConventions, StatusesAndOptionsAreTheSameInBoth) {
  const char* const svg = ZCHART_SVG_BINARY;
  const char* const touchstone = ZCHART_TOUCHSTONE_BINARY;
  // A case with {} as its last member is judged by status and message alone. For the wildcard
  // cases the folder holds files that match, so a program that expanded *.plt would get other
  // arguments and could not complain of a file named *.plt.
  const std::vector<ConventionCase> cases{
      {"zchart-svg: a value after =", svg, {"--title=Filter", "in.plt", "out.svg"}, 0, "",
       fileHolds("out.svg", "<title>Filter</title>")},
      {"zchart-svg: -- ends the options", svg, {"--", "-in.plt", "out.svg"}, 0, "", fileHolds("out.svg", "<svg")},
      {"zchart-svg: - is standard output", svg, {"in.plt", "-"}, 0, "", outputHolds("</svg>")},
      {"zchart-svg: a flag takes no value", svg, {"--every-stroke=yes", "in.plt", "out.svg"}, 2,
       "zchart-svg: --every-stroke takes no value\n", absent("out.svg")},
      {"zchart-svg: an unknown option", svg, {"--colour=red", "in.plt", "out.svg"}, 2,
       "zchart-svg: unknown option --colour\n", absent("out.svg")},
      {"zchart-svg: the SVG file is the plot file", svg, {"in.plt", "in.plt"}, 2, "is the plot file itself", {}},
      {"zchart-svg: a plot that cannot be opened", svg, {"missing.plt", "out.svg"}, 1,
       "zchart-svg: cannot open the plot file missing.plt\n", absent("out.svg")},
      {"zchart-svg: a plot that is no HP-GL", svg, {"bad.plt", "out.svg"}, 1, "bad.plt:1:8: expected a number, found \"x\"\n", {}},
      {"zchart-svg: an SVG file that cannot be created", svg, {"in.plt", "no/such/folder.svg"}, 255,
       "zchart-svg: cannot create the SVG file no/such/folder.svg\n", {}},
      {"zchart-svg: a wildcard is a name", svg, {"*.plt", "out.svg"}, 1, "zchart-svg: cannot open the plot file *.plt\n",
       absent("out.svg")},

      {"zchart-touchstone: values after =", touchstone, {"--port=1", "--z0=75", "in.s1p"}, 0, "",
       outputHolds("75\n1 Z0=75ohm\n")},
      {"zchart-touchstone: -- ends the options", touchstone, {"-o", "out.dat", "--", "-in.s1p"}, 0, "",
       fileHolds("out.dat", "1 Z0=50ohm\n")},
      {"zchart-touchstone: -o - is standard output", touchstone, {"-o", "-", "in.s1p"}, 0, "",
       [](const fs::path& folder, const std::string& output) -> std::string {
         // A program that took - for a file name would leave a file called that, so this is looked
         // for before the header.
         if (fs::exists(folder / "-")) return "a file named - was written";
         return output.find("1 Z0=50ohm\n") == std::string::npos ? "standard output lacks the header" : "";
       }},
      {"zchart-touchstone: a flag takes no value", touchstone, {"--ignore-port-impedance=yes", "in.s1p"}, 2,
       "zchart-touchstone: --ignore-port-impedance takes no value\n", {}},
      {"zchart-touchstone: an unknown option", touchstone, {"--colour=red", "in.s1p"}, 2,
       "zchart-touchstone: unknown option --colour\n", {}},
      {"zchart-touchstone: the output is the input", touchstone, {"-o", "in.s1p", "in.s1p"}, 2,
       "zchart-touchstone: in.s1p is the input file: not overwritten\n", {}},
      {"zchart-touchstone: a file that cannot be opened", touchstone, {"missing.s1p"}, 1,
       "zchart-touchstone: cannot open missing.s1p\n", {}},
      {"zchart-touchstone: a port the file lacks", touchstone, {"-o", "out.dat", "--port", "2", "in.s1p"}, 1,
       "in.s1p: --port 2 is out of range: the file has 1 port\n", absent("out.dat")},
      {"zchart-touchstone: an output that cannot be created", touchstone, {"-o", "no/such/folder.dat", "in.s1p"},
       255, "zchart-touchstone: cannot create no/such/folder.dat\n", {}},
      {"zchart-touchstone: a wildcard is a name", touchstone, {"--match", "10", "*.s1p"}, 1,
       "zchart-touchstone: cannot open *.s1p\n", {}},

      {"zchart: a wildcard is a name", ZCHART_BINARY, {"*.dat", "out.plt"}, 1, "Impossibile aprire il file *.dat",
       absent("out.plt")},
  };
  for (const ConventionCase& test : cases) {
    SCOPED_TRACE(test.rule);
    // Made anew for each case, so that an out.svg from one case cannot mislead the absent check of
    // another.
    TemporaryFolder folder;
    const std::string plot = readFile(fs::path(ZCHART_FIXTURES_DIR) / "example.plt");
    const std::string sweep = readFile(fs::path(ZCHART_EXAMPLES_DIR) / "rlc_sweep.s1p");
    writeFile(folder / "in.plt", plot);
    // The leading dash makes this name look like an option; the case with -- needs it to be read
    // as a file.
    writeFile(folder / "-in.plt", plot);
    // The x is the eighth byte of the first line, hence the 1:8 in the message expected for
    // bad.plt.
    writeFile(folder / "bad.plt", "IN;PA1,x;");
    writeFile(folder / "in.s1p", sweep);
    writeFile(folder / "-in.s1p", sweep);
    // No case opens this file by name: it gives *.dat something to match.
    writeFile(folder / "in.dat", readFile(fs::path(ZCHART_EXAMPLES_DIR) / "example.dat"));
    ProcessOptions options;
    // The checks get their standard output from result.console, so it has to be captured.
    options.output = ProcessOptions::Output::CapturedPipe;
    const ProcessResult result = runProgram(test.binary, folder.path(), test.arguments, options);
    EXPECT_EQ(result.status, test.status);
    // Both names may be plain character pointers, and == on those would compare addresses; the
    // std::string makes it compare the text.
    const std::string said = lineEndsAsLf(test.binary == std::string(ZCHART_BINARY) ? result.console : result.errors);
    EXPECT_NE(said.find(test.message), std::string::npos) << said;
    // Calling an empty std::function throws std::bad_function_call, so cases without a check must
    // be passed over.
    if (test.check) {
      EXPECT_EQ(test.check(folder.path(), lineEndsAsLf(result.console)), "");
    }
  }
}

}  // namespace
}  // namespace zchart
