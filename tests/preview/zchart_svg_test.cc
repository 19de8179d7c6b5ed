// Runs the built zchart-svg: the golden picture of the example, the
// example as zchart draws it at two resolutions taken apart, the three ways
// to the viewBox giving one picture, the messages and exit statuses, and
// memory that stays flat on a huge plot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/same_bytes.h"
#include "support/temporary_folder.h"
#include "support/zchart_process.h"
#include "preview/svg_writer.h"
#include "svg_check.h"
#include "svg_process.h"

namespace zchart::preview {
namespace {

namespace fs = std::filesystem;
using Output = SvgProcessOptions::Output;

const std::string kExamplePlot = readFile(fs::path(ZCHART_FIXTURES_DIR) / "example.plt");
const std::string kExampleSvg = readFile(fs::path(ZCHART_PREVIEW_FIXTURES_DIR) / "example.svg");

SvgProcessOptions feeding(const std::string& bytes, Output output = Output::File) {
  SvgProcessOptions options;
  options.output = output;
  options.feedInput = [&bytes](int pipe) { writeAllTo(pipe, bytes); };
  return options;
}

// The body of a document in either layout: the <g> of the drawing.
std::string bodyOf(const std::string& svg) {
  const std::size_t start = svg.find(">\n", svg.find("<g ")) + 2;
  return svg.substr(start, svg.find("</g>") - start);
}

// The points of each subpath of a path's data, in plot units (y upward).
std::vector<std::vector<Point>> subpathsOf(const std::string& data) {
  std::vector<std::vector<Point>> subpaths;
  const char* at = data.c_str();
  while (*at != '\0') {
    if (*at == 'M') subpaths.emplace_back();
    if (*at == 'M' || *at == 'L' || *at == ' ' || *at == '\n') {
      ++at;
      continue;
    }
    char* end = nullptr;
    const double x = std::strtod(at, &end);
    const double y = std::strtod(end, &end);
    if (end == at || subpaths.empty()) return {};
    subpaths.back().push_back({x, -y});
    at = end;
  }
  return subpaths;
}

// The chord counts of every closed polygon in the paths whose corners lie
// on the circle (to the 0.001 that numbers are written with) and which
// ends on the very point it began with.
std::vector<std::size_t> polygonsOnCircle(const std::vector<SvgElement>& drawn, Point centre, double radius) {
  std::vector<std::size_t> chords;
  const auto onCircle = [centre, radius](Point p) {
    return std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 0.002;
  };
  for (const SvgElement& element : drawn) {
    if (element.name != "path") continue;
    for (const auto& points : subpathsOf(element.attributes.at("d"))) {
      for (std::size_t first = 0; first < points.size(); ++first) {
        if (!onCircle(points[first])) continue;
        for (std::size_t last = first + 1; last < points.size() && onCircle(points[last]); ++last) {
          if (points[last] == points[first] && last - first >= 3) {
            chords.push_back(last - first);
            first = last - 1;
            break;
          }
        }
      }
    }
  }
  return chords;
}

// Whether a path of the pen's colour has the subpath from `corner` round
// the rectangle as ER draws it: along x first, back to the corner.
bool hasRectangle(const std::vector<SvgElement>& drawn, int pen, Point corner, Point opposite) {
  const std::vector<Point> outline{corner, {opposite.x, corner.y}, opposite, {corner.x, opposite.y}, corner};
  for (const SvgElement& element : drawn) {
    if (element.name != "path" || element.attributes.at("stroke") != SvgWriter::penColour(pen)) continue;
    for (const auto& points : subpathsOf(element.attributes.at("d"))) {
      if (points == outline) return true;
    }
  }
  return false;
}

const SvgElement* textOf(const std::vector<SvgElement>& drawn, const std::string& text) {
  for (const SvgElement& element : drawn) {
    if (element.name == "text" && element.text == text) return &element;
  }
  return nullptr;
}

class ZchartSvg : public testing::Test {
 protected:
  fs::path path(const std::string& name) const { return folder_ / name; }
  TemporaryFolder folder_;
};

TEST_F(ZchartSvg, DrawsTheExampleAsTheGoldenPicture) {
  ASSERT_FALSE(kExampleSvg.empty());
  const auto result = runZchartSvg(folder_.path(), {std::string(ZCHART_FIXTURES_DIR) + "/example.plt", "out.svg"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(readFile(path("out.svg")), kExampleSvg);
  SvgSummary summary;
  EXPECT_EQ(checkSvg(kExampleSvg, &summary), "");
  EXPECT_EQ(summary.rootAttributes["viewBox"], "-108.901 -109.169 218.558 254.826");
  // The frame; each legend entry's square; one mark after the other in
  // pens 3 and 4. The scale's 17 labels and the legend's 8 words.
  EXPECT_EQ(summary.paths, 1u + 8u + 2u);
  EXPECT_EQ(summary.texts, 17u + 8u);
}

TEST_F(ZchartSvg, TheExampleAsZchartDrawsItAtResolutions1And30) {
  struct Resolution {
    std::string argument;
    std::size_t resistanceChords;  // of CI50,<resolution>
  };
  for (const Resolution& resolution : {Resolution{"1", 360}, Resolution{"30", 12}}) {
    SCOPED_TRACE("resolution " + resolution.argument);
    ASSERT_EQ(runZchart(folder_.path(), {std::string(ZCHART_EXAMPLES_DIR) + "/example.dat", "plot.plt",
                                         resolution.argument})
                  .status,
              0);
    const auto result = runZchartSvg(folder_.path(), {"plot.plt", "plot.svg"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    std::vector<SvgElement> drawn;
    ASSERT_EQ(checkSvg(readFile(path("plot.svg")), nullptr, &drawn), "");

    // The outer circle, CI100 without a chord angle: 5 degrees whatever
    // the resolution. The resistance circle r = 1 (around 50,0).
    EXPECT_EQ(polygonsOnCircle(drawn, {0, 0}, 100), std::vector<std::size_t>{72});
    EXPECT_EQ(polygonsOnCircle(drawn, {50, 0}, 50), std::vector<std::size_t>{resolution.resistanceChords});

    for (const std::string label : {"0", "+.5", "-.2"}) {
      EXPECT_NE(textOf(drawn, label), nullptr) << label;
    }
    const SvgElement* abcde = textOf(drawn, "    Abcde");
    const SvgElement* fghij = textOf(drawn, "    Fghij");
    ASSERT_NE(abcde, nullptr);
    ASSERT_NE(fghij, nullptr);
    EXPECT_EQ(abcde->attributes.at("fill"), SvgWriter::penColour(3));
    EXPECT_EQ(fghij->attributes.at("fill"), SvgWriter::penColour(4));

    // The marks: SP3;PU-21,-52;ER2,2 and SP4;PU-56,18;ER2,2.
    EXPECT_TRUE(hasRectangle(drawn, 3, {-21, -52}, {-19, -50}));
    EXPECT_TRUE(hasRectangle(drawn, 4, {-56, 18}, {-54, 20}));
    EXPECT_FALSE(hasRectangle(drawn, 4, {-21, -52}, {-19, -50}));
  }
}

TEST_F(ZchartSvg, EveryWayToTheViewBoxGivesThePictureOfTheExample) {
  writeFile(path("in.plt"), kExamplePlot);
  // A regular plot file written to a pipe: read twice.
  const auto twoPasses = runZchartSvg(folder_.path(), {"in.plt", "/dev/stdout"}, {Output::Pipe, {}});
  EXPECT_EQ(twoPasses.status, 0);
  EXPECT_EQ(twoPasses.output, kExampleSvg);
  // A pipe into a regular file: the header patched.
  const auto patched = runZchartSvg(folder_.path(), {"/dev/stdin", "out.svg"}, feeding(kExamplePlot));
  EXPECT_EQ(patched.status, 0);
  EXPECT_EQ(readFile(path("out.svg")), kExampleSvg);
  // Standard output that is a regular file is patched too.
  const auto toFile = runZchartSvg(folder_.path(), {"/dev/stdin", "/dev/stdout"}, feeding(kExamplePlot));
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.output, kExampleSvg);
  // A pipe into a pipe: the view nested, the same drawing.
  const auto nested = runZchartSvg(folder_.path(), {"/dev/stdin", "/dev/stdout"}, feeding(kExamplePlot, Output::Pipe));
  EXPECT_EQ(nested.status, 0);
  EXPECT_EQ(nested.errors, "");
  SvgSummary summary;
  EXPECT_EQ(checkSvg(nested.output, &summary), "");
  EXPECT_EQ(summary.rootAttributes.count("viewBox"), 0u);
  EXPECT_NE(nested.output.find("<svg viewBox=\"-108.901 -109.169 218.558 254.826\" width=\"100%\" height=\"100%\">"),
            std::string::npos);
  EXPECT_NE(nested.output.find("<use xlink:href=\"#plot\" stroke-width=\"0.51\"/>"), std::string::npos);
  EXPECT_EQ(bodyOf(nested.output), bodyOf(kExampleSvg));
}

TEST_F(ZchartSvg, DrawsWhatZchartWritesForEveryExample) {
  for (const auto& entry : fs::directory_iterator(ZCHART_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".dat") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ASSERT_EQ(runZchart(folder_.path(), {entry.path().string(), "plot.plt"}).status, 0);
    const auto result = runZchartSvg(folder_.path(), {"plot.plt", "plot.svg"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    const std::string plot = readFile(path("plot.plt"));
    const std::string svg = readFile(path("plot.svg"));
    SvgSummary summary;
    EXPECT_EQ(checkSvg(svg, &summary), "");
    EXPECT_EQ(summary.texts, 17u + 8u);
    // One path for the frame, one per legend square, and one per run of
    // marks in the same pen: each mark is a line of its own, "SPn;...".
    std::size_t runs = 0;
    std::string previousPen;
    for (std::size_t at = plot.find("\r\nSP"); at != std::string::npos; at = plot.find("\r\nSP", at + 2)) {
      const std::size_t pen = at + 4;
      const std::string number = plot.substr(pen, plot.find(';', pen) - pen);
      if (number != previousPen) ++runs;
      previousPen = number;
    }
    EXPECT_GT(runs, 0u);
    EXPECT_EQ(summary.paths, 1u + 8u + runs);
  }
}

TEST_F(ZchartSvg, ReportsCommandsItDoesNotDraw) {
  writeFile(path("in.plt"), "IN;IP0,0,10,10;SC0,1,0,1;SP1;PD1,1;LT;");
  const auto result = runZchartSvg(folder_.path(), {"in.plt", "out.svg"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "zchart-svg: ignored 3 commands it does not draw: IP SC LT\n");
  EXPECT_EQ(checkSvg(readFile(path("out.svg"))), "");
}

TEST_F(ZchartSvg, TextThatIsNoHpglIsReportedAtItsLineAndColumn) {
  const std::string plot = "IN;SP1;PD10,10;\r\nLT;PA10,x;PD20,20;";
  writeFile(path("in.plt"), plot);
  const auto toFile = runZchartSvg(folder_.path(), {"in.plt", "out.svg"});
  EXPECT_EQ(toFile.status, 1);
  EXPECT_EQ(toFile.errors,
            "zchart-svg: ignored 1 command it does not draw: LT\n"
            "in.plt:2:9: expected a number, found \"x\"\n");
  // A whole document of what came before, that says where it stops.
  const std::string svg = readFile(path("out.svg"));
  SvgSummary summary;
  EXPECT_EQ(checkSvg(svg, &summary), "");
  EXPECT_EQ(summary.comments, std::vector<std::string>{" incomplete: the plot is not drawn from line 2, column 9 on "});
  EXPECT_EQ(bodyOf(svg),
            "<path stroke=\"#000000\" d=\"M0 0L10 -10\"/>\n"
            "<!-- incomplete: the plot is not drawn from line 2, column 9 on -->\n");
  // The same from a pipe into a pipe, under the name it was given.
  const auto nested = runZchartSvg(folder_.path(), {"/dev/stdin", "/dev/stdout"}, feeding(plot, Output::Pipe));
  EXPECT_EQ(nested.status, 1);
  EXPECT_EQ(nested.errors,
            "zchart-svg: ignored 1 command it does not draw: LT\n"
            "/dev/stdin:2:9: expected a number, found \"x\"\n");
  EXPECT_EQ(checkSvg(nested.output), "");
  EXPECT_EQ(bodyOf(nested.output), bodyOf(svg));
}

struct BeyondTheBound {
  const char* name;
  std::string plot;
  std::string errors;  // empty: drawn whole, status 0
};

// The pen may go as far as 1e9 from the origin on each axis and no
// further, however it gets there: what came before is drawn, and the read
// stops at the parameters that would take it beyond.
TEST_F(ZchartSvg, APenTakenBeyondTheBoundStopsTheReadThere) {
  std::string repeatedMoves = "SP1;PD;";
  for (int i = 0; i < 11; ++i) repeatedMoves += "PR999999999,0;";
  const BeyondTheBound cases[] = {
      {"relative moves", repeatedMoves,
       "in.plt:1:24: the pen would go to x 1999999998, beyond 1000000000 from the origin; the picture stops there\n"},
      {"the bound itself", "SP1;PD;PR999999999,-999999999,1,-1;", ""},
      {"a second pair", "SP1;PD;PR5,5,0,999999999,0,2;",
       "in.plt:1:13: the pen would go to y 1000000004, beyond 1000000000 from the origin; the picture stops there\n"},
      {"an arc's end", "SP1;PA999999999,0;PD;AR999999999,0,90;",
       "in.plt:1:24: the pen would go to x 1999999998, beyond 1000000000 from the origin; the picture stops there\n"},
      {"a label after its line feed", "SP1;SI999999,999999;LBA\nB\x03",
       "in.plt:1:23: the pen would go to x 1199998800, beyond 1000000000 from the origin; the picture stops there\n"},
      {"a label's line feeds", "SP1;SI0,999999;LB\n\n\x03",
       "in.plt:1:18: the pen would go to y -1599998400, beyond 1000000000 from the origin; the picture stops there\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    writeFile(path("in.plt"), test.plot);
    const auto result = runZchartSvg(folder_.path(), {"in.plt", "out.svg"});
    EXPECT_EQ(result.status, test.errors.empty() ? 0 : 1);
    EXPECT_EQ(result.errors, test.errors);
    EXPECT_EQ(checkSvg(readFile(path("out.svg"))), "");
  }
}

struct ChangeBetweenReadings {
  const char* name;
  // Applied to the plot file while the second reading is under way.
  std::function<void(const fs::path&)> change;
};

// A regular plot drawn into a pipe is read twice: the second reading must
// be the first one again, or the picture (sized by the first) is refused.
// The pipe is left unread until the second reading has begun, so that the
// program waits in it, far from the plot's end, while the plot changes
// (every stroke is written as it comes, so that none is held back).
TEST_F(ZchartSvg, APlotThatChangesBetweenItsTwoReadingsIsRefused) {
  std::string plot = "IN;SP1;PU0,0;PD;";
  for (int i = 0; i < 200000; ++i) plot += "PA" + std::to_string(i % 1000) + "," + std::to_string(i / 1000) + ";";
  plot += "PU;\n";
  const ChangeBetweenReadings cases[] = {
      {"nothing changes", nullptr},
      {"a line appended", [](const fs::path& file) {
         std::FILE* out = std::fopen(file.c_str(), "ab");
         std::fputs("PD5000,5000;\n", out);
         std::fclose(out);
       }},
      {"a record edited in place", [&plot](const fs::path& file) {
         std::FILE* out = std::fopen(file.c_str(), "r+b");
         std::fseek(out, static_cast<long>(plot.size() - 12), SEEK_SET);
         std::fputs("8", out);
         std::fclose(out);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    writeFile(path("in.plt"), plot);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    SvgProcessOptions options;
    options.output = Output::Descriptor;
    options.outputDescriptor = ends[1];
    std::atomic<bool> done = false;
    SvgProcessResult result{};
    std::thread program([&] {
      result = runZchartSvg(folder_.path(), {"--every-stroke", "in.plt", "-"}, options);
      done = true;
    });
    pollfd readable{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 60000), 1);
    if (test.change) test.change(path("in.plt"));
    std::string svg;
    char buffer[65536];
    for (;;) {
      readable.revents = 0;
      if (poll(&readable, 1, 100) == 1) {
        const ssize_t count = read(ends[0], buffer, sizeof buffer);
        if (count > 0) svg.append(buffer, static_cast<std::size_t>(count));
      } else if (done) {
        break;
      }
    }
    program.join();
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(checkSvg(svg), "");
    if (!test.change) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, "");
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "zchart-svg: the plot file in.plt changed between its two readings; the picture is of neither\n");
    EXPECT_NE(svg.find("<!-- incomplete: the plot changed between its two readings -->"), std::string::npos);
  }
}

// A name's control bytes are escaped wherever a message shows it, so that
// a name cannot drive the terminal.
TEST_F(ZchartSvg, ControlBytesInNamesAreEscaped) {
  const std::string name = "b\x1b]0;t\x07.plt";
  writeFile(path(name), "SP1;x");
  const auto result = runZchartSvg(folder_.path(), {name, "out.svg"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "\"b\\x1B]0;t\\x07.plt\":1:5: expected a command, found \"x\"\n");
  writeFile(path(name), "PR999999999,0,2,0;");
  EXPECT_EQ(runZchartSvg(folder_.path(), {name, "out.svg"}).errors,
            "\"b\\x1B]0;t\\x07.plt\":1:14: the pen would go to x 1000000001, beyond 1000000000 from the origin; "
            "the picture stops there\n");
}

// Standard output appended to (>> log) may get another writer's lines
// between the picture's bytes: the picture is then never patched at an
// offset, which would land in them.
TEST_F(ZchartSvg, AnotherWriterAppendingBesideKeepsItsLines) {
  writeFile(path("log"), "KEEP\n");
  const int log = open(path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  SvgProcessOptions options;
  options.output = Output::Descriptor;
  options.outputDescriptor = log;
  const fs::path logPath = path("log");
  options.feedInput = [&logPath](int pipe) {
    // Once the first bytes are taken, the picture's file is open and its
    // place known; the other writer appends only then.
    ASSERT_TRUE(writeAllTo(pipe, "IN;SP1;"));
    for (int unread = 1; unread > 0;) {
      ASSERT_EQ(ioctl(pipe, FIONREAD, &unread), 0);
      if (unread > 0) usleep(1000);
    }
    usleep(50000);
    std::FILE* other = std::fopen(logPath.c_str(), "ab");
    std::fputs("OTHER WRITER\n", other);
    std::fclose(other);
    writeAllTo(pipe, kExamplePlot);
  };
  const auto result = runZchartSvg(folder_.path(), {"-", "/dev/stdout"}, options);
  close(log);
  EXPECT_EQ(result.status, 0);
  // The picture of the plot as it goes into a pipe, which nothing patches.
  const std::string plot = "IN;SP1;" + kExamplePlot;
  const auto piped = runZchartSvg(folder_.path(), {"-", "-"}, feeding(plot, Output::Pipe));
  ASSERT_EQ(piped.status, 0);
  EXPECT_TRUE(sameBytes(readFile(path("log")), "KEEP\nOTHER WRITER\n" + piped.output));
}

TEST_F(ZchartSvg, EmptyPlotIsAnEmptyPicture) {
  writeFile(path("in.plt"), "");
  const auto result = runZchartSvg(folder_.path(), {"in.plt", "out.svg"});
  EXPECT_EQ(result.status, 0);
  SvgSummary summary;
  EXPECT_EQ(checkSvg(readFile(path("out.svg")), &summary), "");
  EXPECT_EQ(summary.paths, 0u);
  EXPECT_EQ(summary.rootAttributes["viewBox"], "-2 -2 4 4");
}

TEST_F(ZchartSvg, OverwritesAnOlderLongerPicture) {
  writeFile(path("in.plt"), kExamplePlot);
  writeFile(path("out.svg"), std::string(100000, 'x'));
  EXPECT_EQ(runZchartSvg(folder_.path(), {"in.plt", "out.svg"}).status, 0);
  EXPECT_EQ(readFile(path("out.svg")), kExampleSvg);
}

TEST_F(ZchartSvg, UsageAndHelp) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"a"},
                                std::vector<std::string>{"a", "b", "c"}}) {
    const auto result = runZchartSvg(folder_.path(), arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors.rfind("usage: zchart-svg [", 0), 0u);
  }
  const auto help = runZchartSvg(folder_.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("usage: zchart-svg [", 0), 0u);
  EXPECT_EQ(help.errors, "");
  // An unknown option, or one without its value, is named (a long one cut
  // short) before the usage text.
  std::string longOption(100000, 'x');
  longOption[0] = '-';
  struct Refusal {
    std::vector<std::string> arguments;
    std::string message;
  };
  for (const Refusal& refusal :
       {Refusal{{"--colour", "a", "b"}, "unknown option --colour"},
        Refusal{{longOption, "a", "b"}, "unknown option \"" + longOption.substr(0, 40) + "\"..."},
        Refusal{{"a", "b", "--title"}, "--title needs a text"},
        Refusal{{"a", "b", "--max-output"}, "--max-output needs a number of bytes"},
        Refusal{{"--max-output", "100000000000000000000000", "a", "b"},
                "--max-output takes at most 18446744073709551615 bytes, not 100000000000000000000000"}}) {
    const auto result = runZchartSvg(folder_.path(), refusal.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors.rfind("zchart-svg: " + refusal.message + "\nusage: zchart-svg [", 0), 0u) << result.errors.substr(0, 200);
  }
}

TEST_F(ZchartSvg, PlotFileThatCannotBeOpened) {
  for (const std::string name : {"missing.plt", "."}) {
    const auto result = runZchartSvg(folder_.path(), {name, "out.svg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "zchart-svg: cannot open the plot file " + name + "\n");
    EXPECT_FALSE(fs::exists(path("out.svg")));
  }
}

TEST_F(ZchartSvg, SvgFileThatCannotBeCreated) {
  writeFile(path("in.plt"), kExamplePlot);
  const auto result = runZchartSvg(folder_.path(), {"in.plt", "no/such/folder.svg"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.errors, "zchart-svg: cannot create the SVG file no/such/folder.svg\n");
}

TEST_F(ZchartSvg, RefusesToWriteOverThePlotFileUnderAnyName) {
  writeFile(path("in.plt"), kExamplePlot);
  fs::create_hard_link(path("in.plt"), path("link.plt"));
  fs::create_symlink("in.plt", path("symlink.svg"));
  for (const std::string name : {"in.plt", "./in.plt", "link.plt", "symlink.svg"}) {
    const auto result = runZchartSvg(folder_.path(), {"in.plt", name});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "zchart-svg: " + name + " is the plot file itself; it is left as it is\n");
    EXPECT_EQ(readFile(path("in.plt")), kExamplePlot);
  }
}

TEST_F(ZchartSvg, WriteFailures) {
  writeFile(path("in.plt"), kExamplePlot);
  const auto full = runZchartSvg(folder_.path(), {"in.plt", "/dev/full"});
  EXPECT_EQ(full.status, 255);
  EXPECT_EQ(full.errors, "zchart-svg: write error on the SVG file /dev/full\n");
  // A reader that has gone: a write failure, not a death by SIGPIPE.
  const auto gone = runZchartSvg(folder_.path(), {"in.plt", "/dev/stdout"}, {Output::ReaderGone, {}});
  EXPECT_EQ(gone.status, 255);
  EXPECT_EQ(gone.errors, "zchart-svg: write error on the SVG file /dev/stdout\n");
}

TEST_F(ZchartSvg, MaxOutputStopsAPictureThatWouldGrowPastIt) {
  // 100 KB of circles and of arcs whose chords each write thousands of
  // times their own bytes, none of them drawn twice.
  std::string circles, arcs = "PU999999999,0;PD;";
  for (int radius = 999999999; circles.size() < 100 * 1024; --radius) {
    circles += "CI" + std::to_string(radius) + ",0;";
  }
  while (arcs.size() < 100 * 1024) arcs += "AA0,0,719.9,0;";
  struct Case {
    std::string name;
    const std::string& plot;
    std::vector<std::string> arguments;
    Output output;
  };
  const std::vector<Case> cases = {
      {"circles to a file", circles, {"--max-output", "1000000", "in.plt", "out.svg"}, Output::File},
      {"arcs to a file", arcs, {"in.plt", "out.svg", "--max-output", "1000000"}, Output::File},
      {"circles read twice into a pipe", circles, {"--max-output", "1000000", "in.plt", "/dev/stdout"}, Output::Pipe},
      {"arcs from a pipe into a pipe", arcs, {"--max-output", "1000000", "/dev/stdin", "/dev/stdout"}, Output::Pipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("in.plt"), c.plot);
    fs::remove(path("out.svg"));
    const auto result = runZchartSvg(folder_.path(), c.arguments, feeding(c.plot, c.output));
    EXPECT_EQ(result.status, 255);
    const std::string& svgName = c.arguments[c.arguments[1] == "out.svg" ? 1 : 3];
    EXPECT_EQ(result.errors, "zchart-svg: the SVG file " + svgName +
                                 " would be larger than 1000000 bytes (--max-output); the picture stops short there\n");
    const std::string svg = c.output == Output::File ? readFile(path("out.svg")) : result.output;
    EXPECT_LE(svg.size(), 1000000u);
    EXPECT_GT(svg.size(), 990000u);  // drawn up to the limit, not far short of it
    SvgSummary summary;
    EXPECT_EQ(checkSvg(svg, &summary), "");
    EXPECT_EQ(summary.comments, std::vector<std::string>{" incomplete: the picture stops at its size limit "});
  }
  // A picture within the limit is the one drawn without it.
  writeFile(path("in.plt"), kExamplePlot);
  const auto within = runZchartSvg(folder_.path(), {"--max-output", "100000", "in.plt", "out.svg"});
  EXPECT_EQ(within.status, 0);
  EXPECT_EQ(within.errors, "");
  EXPECT_EQ(readFile(path("out.svg")), kExampleSvg);
  // Limits that are no number or too small for any picture.
  for (const std::string bytes : {"8191", "-1", "1e6", ""}) {
    SCOPED_TRACE(bytes);
    const auto refused = runZchartSvg(folder_.path(), {"--max-output", bytes, "in.plt", "out.svg"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors.rfind("zchart-svg: --max-output takes a whole number of bytes from 8192 up, not " +
                                       bytes + "\nusage: ",
                                   0),
              0u);
  }
  // Nor one without room for the title twice, each '&' as "&amp;".
  const auto noRoom = runZchartSvg(folder_.path(), {"--max-output", "9000", "--title", std::string(100, '&'), "in.plt", "out.svg"});
  EXPECT_EQ(noRoom.status, 2);
  EXPECT_EQ(noRoom.errors.rfind("zchart-svg: --max-output 9000 leaves no room for the title; it takes 9192 at least\n", 0), 0u);
}

// The picture's scale in pixels a plot unit, as a browser fits the viewBox.
double pixelsPerUnit(SvgSummary& summary) {
  double x = 0, y = 0, width = 0, height = 0;
  std::sscanf(summary.rootAttributes["viewBox"].c_str(), "%lf %lf %lf %lf", &x, &y, &width, &height);
  return std::min(std::stod(summary.rootAttributes["width"]) / width,
                  std::stod(summary.rootAttributes["height"]) / height);
}

TEST_F(ZchartSvg, TheSmallestLabelIsTenPixelsTallAtThePicturesOwnSize) {
  struct Case {
    std::string name;
    std::string plot;
    long longSide;  // 0: set by the smallest label
  };
  const std::vector<Case> cases = {
      {"no labels: 800 pixels", "SP1;PD1000,500;", 800},
      {"labels that read at 800 pixels", "SP1;PD1000,500;SI1,1;LBbig\x03", 800},
      {"zchart's chart", kExamplePlot, 0},
      {"one small label among large ones", "SP1;PD1000,500;SI.5,.5;LBbig\x03SI.01,.02;LBsmall\x03SI.5,.5;LBbig\x03", 0},
      {"a label too small for 4096 pixels", "SP1;PD100000,500;SI.01,.02;LBtiny\x03", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("in.plt"), c.plot);
    ASSERT_EQ(runZchartSvg(folder_.path(), {"in.plt", "out.svg"}).status, 0);
    SvgSummary summary;
    std::vector<SvgElement> drawn;
    ASSERT_EQ(checkSvg(readFile(path("out.svg")), &summary, &drawn), "");
    const long longSide = std::max(std::stol(summary.rootAttributes["width"]), std::stol(summary.rootAttributes["height"]));
    const double scale = pixelsPerUnit(summary);
    double smallest = 1e300;
    for (const SvgElement& element : drawn) {
      if (element.name == "text") smallest = std::min(smallest, std::stod(element.attributes.at("font-size")) * 0.7);
    }
    if (c.longSide != 0) {
      EXPECT_EQ(longSide, c.longSide);
    } else {
      EXPECT_GT(longSide, 800);
      EXPECT_GE(smallest * scale, 10 - 1e-3);  // the cap height, its font size written to 0.001
      EXPECT_LT(smallest * scale, 10.1);       // and no larger than it needs
    }
  }
}

// The <title> of a document and its caption's text as written.
struct Titles {
  std::string title;
  std::string caption;
};

Titles titlesOf(const std::string& svg) {
  Titles titles;
  const std::size_t title = svg.find("<title>");
  if (title != std::string::npos) titles.title = svg.substr(title + 7, svg.find("</title>") - title - 7);
  const std::size_t caption = svg.find(">", svg.rfind("<text ")) + 1;
  if (svg.rfind("<text ") != std::string::npos) titles.caption = svg.substr(caption, svg.rfind("</text>") - caption);
  return titles;
}

TEST_F(ZchartSvg, TitleIsTheDocumentsTitleAndACaptionAboveTheChart) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string name;
    std::string title;
    std::string written;  // as XML text
  };
  const std::vector<Case> cases = {
      {"plain", "RLC sweep, port 1, 50 ohm", "RLC sweep, port 1, 50 ohm"},
      {"markup", "<b>S11</b> & \"Z\" 'in'", "&lt;b&gt;S11&lt;/b&gt; &amp; \"Z\" 'in'"},
      {"UTF-8", "Z\xE2\x82\x80 = 50 \xCE\xA9, \xE4\xB8\xAD \xF0\x9F\x93\xA1", "Z\xE2\x82\x80 = 50 \xCE\xA9, \xE4\xB8\xAD \xF0\x9F\x93\xA1"},
      {"Latin-1 bytes", "r\xE9sonance \xB5H", "r" + kReplacement + "sonance " + kReplacement + "H"},
      {"overlong, surrogate, cut short", "a\xC0\xAF" "b\xED\xA0\x80" "c\xE2\x82", "a" + kReplacement + kReplacement + "b" +
                                                 kReplacement + kReplacement + kReplacement + "c" + kReplacement + kReplacement},
      {"controls, DEL, C1, U+FFFE", "a\tb\x01" "c\x7F" "d\xC2\x85" "e\xEF\xBF\xBE", "a" + kReplacement + "b" + kReplacement +
                                                 "c" + kReplacement + "d" + kReplacement + "e" + kReplacement},
  };
  writeFile(path("in.plt"), kExamplePlot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Patched, read twice, nested.
    const auto patched = runZchartSvg(folder_.path(), {"--title", c.title, "in.plt", "out.svg"});
    ASSERT_EQ(patched.status, 0);
    EXPECT_EQ(patched.errors, "");
    const std::string svg = readFile(path("out.svg"));
    const auto twoPasses = runZchartSvg(folder_.path(), {"in.plt", "/dev/stdout", "--title", c.title}, {Output::Pipe, {}});
    EXPECT_EQ(twoPasses.output, svg);
    const auto nested =
        runZchartSvg(folder_.path(), {"--title", c.title, "/dev/stdin", "/dev/stdout"}, feeding(kExamplePlot, Output::Pipe));
    for (const std::string* document : {&svg, &nested.output}) {
      EXPECT_EQ(checkSvg(*document), "");
      EXPECT_EQ(titlesOf(*document).title, c.written);
      EXPECT_EQ(titlesOf(*document).caption, c.written);
    }
    EXPECT_EQ(bodyOf(nested.output), bodyOf(svg));
  }
  // The caption lies in the margin above the chart, inside the picture,
  // and the chart keeps its own margin below it.
  SvgSummary summary;
  std::vector<SvgElement> drawn;
  ASSERT_EQ(checkSvg(readFile(path("out.svg")), &summary, &drawn), "");
  double left = 0, top = 0;
  std::sscanf(summary.rootAttributes["viewBox"].c_str(), "%lf %lf", &left, &top);
  const SvgElement& caption = drawn.back();
  const double baseline = std::stod(caption.attributes.at("y"));
  const double capHeight = std::stod(caption.attributes.at("font-size")) * 0.7;
  EXPECT_GT(baseline - capHeight * 1.05, top);
  EXPECT_LT(baseline + capHeight * 0.35, -104.07);  // above the chart's top, the outer circle's stroke
  EXPECT_GE(capHeight * pixelsPerUnit(summary), 10);
  EXPECT_GT(std::stod(caption.attributes.at("x")), left);
  // Without --title neither is written.
  EXPECT_EQ(kExampleSvg.find("<title>"), std::string::npos);
}

TEST_F(ZchartSvg, ALongTitleIsNarrowedToTheChartsWidth) {
  writeFile(path("in.plt"), kExamplePlot);
  const auto result = runZchartSvg(folder_.path(), {"--title", std::string(500, 'W'), "in.plt", "out.svg"});
  ASSERT_EQ(result.status, 0);
  std::vector<SvgElement> drawn;
  ASSERT_EQ(checkSvg(readFile(path("out.svg")), nullptr, &drawn), "");
  EXPECT_EQ(drawn.back().text, std::string(500, 'W'));
  EXPECT_EQ(drawn.back().attributes.at("lengthAdjust"), "spacingAndGlyphs");
  EXPECT_LT(std::stod(drawn.back().attributes.at("textLength")), 218.558);
}

TEST_F(ZchartSvg, DashIsStandardInputAndStandardOutput) {
  writeFile(path("in.plt"), kExamplePlot);
  const auto fromInput = runZchartSvg(folder_.path(), {"-", "out.svg"}, feeding(kExamplePlot));
  EXPECT_EQ(fromInput.status, 0);
  EXPECT_EQ(readFile(path("out.svg")), kExampleSvg);
  const auto toOutput = runZchartSvg(folder_.path(), {"in.plt", "-"});
  EXPECT_EQ(toOutput.status, 0);
  EXPECT_EQ(toOutput.output, kExampleSvg);
  const auto throughPipes = runZchartSvg(folder_.path(), {"-", "-"}, feeding(kExamplePlot, Output::Pipe));
  EXPECT_EQ(throughPipes.status, 0);
  EXPECT_EQ(bodyOf(throughPipes.output), bodyOf(kExampleSvg));
  // Standard output opened to append is appended to, nothing emptied.
  const int log = open(path("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  ASSERT_GE(log, 0);
  ASSERT_EQ(write(log, "KEEP\n", 5), 5);
  SvgProcessOptions appending;
  appending.output = Output::Descriptor;
  appending.outputDescriptor = log;
  EXPECT_EQ(runZchartSvg(folder_.path(), {"in.plt", "-"}, appending).status, 0);
  appending.feedInput = [](int pipe) { ASSERT_EQ(write(pipe, kExamplePlot.data(), kExamplePlot.size()),
                                                 static_cast<ssize_t>(kExamplePlot.size())); };
  EXPECT_EQ(runZchartSvg(folder_.path(), {"-", "-"}, appending).status, 0);
  close(log);
  const std::string logged = readFile(path("log"));
  EXPECT_EQ(logged.substr(0, 5 + kExampleSvg.size()), "KEEP\n" + kExampleSvg);
  EXPECT_EQ(checkSvg(logged.substr(5 + kExampleSvg.size())), "");
  // A plot file on standard input is read from where the shell left it,
  // in both readings of a picture written to standard output.
  const std::string skipped = "SP2;PU0,0;ER2,2;";  // a mark of its own
  writeFile(path("after-a-mark.plt"), skipped + kExamplePlot);
  const int placedInput = open(path("after-a-mark.plt").c_str(), O_RDONLY);
  const int placedOutput = open(path("placed.svg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(placedInput, 0);
  ASSERT_GE(placedOutput, 0);
  ASSERT_EQ(lseek(placedInput, static_cast<off_t>(skipped.size()), SEEK_SET), static_cast<off_t>(skipped.size()));
  SvgProcessOptions placed;
  placed.output = Output::Descriptor;
  placed.outputDescriptor = placedOutput;
  placed.inputDescriptor = placedInput;
  EXPECT_EQ(runZchartSvg(folder_.path(), {"-", "-"}, placed).status, 0);
  close(placedInput);
  close(placedOutput);
  EXPECT_EQ(bodyOf(readFile(path("placed.svg"))), bodyOf(kExampleSvg));
  // Messages name it as it was given.
  const auto error = runZchartSvg(folder_.path(), {"-", "out.svg"}, feeding("PA1,x;"));
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.errors, "-:1:5: expected a number, found \"x\"\n");
}

TEST_F(ZchartSvg, EachPlaceIsDrawnOnceAtItsLastDrawing) {
  const std::string square2 = "<path stroke=\"" + std::string(SvgWriter::penColour(2)) + "\" d=\"M0 0L2 0 2 -2 0 -2 0 0\"/>\n";
  const std::string square3 = "<path stroke=\"" + std::string(SvgWriter::penColour(3)) + "\" d=\"M0 0L2 0 2 -2 0 -2 0 0\"/>\n";
  const std::string square3Above = "<path stroke=\"" + std::string(SvgWriter::penColour(3)) + "\" d=\"M1 -1L3 -1 3 -3 1 -3 1 -1\"/>\n";
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string plot;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"pens 2, 3 and 2 at one place show 2", {}, "SP2;PU0,0;ER2,2;SP3;PU0,0;ER2,2;SP2;PU0,0;ER2,2;", square2},
      {"pens 3 and 2 show 2", {}, "SP3;PU0,0;ER2,2;SP2;PU0,0;ER2,2;", square2},
      {"a mark across it stays under the last drawing", {},
       "SP2;PU0,0;ER2,2;SP3;PU1,1;ER2,2;SP2;PU0,0;ER2,2;", square3Above + square2},
      {"a mark drawn once more after a label lies over it", {},
       "SP2;PU0,0;ER2,2;SI.1,.1;LB.\x03;SP2;PU0,0;ER2,2;", ""},
      {"--every-stroke draws them all", {"--every-stroke"},
       "SP2;PU0,0;ER2,2;SP3;PU0,0;ER2,2;SP2;PU0,0;ER2,2;", square2 + square3 + square2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("in.plt"), c.plot);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"in.plt", "out.svg"});
    ASSERT_EQ(runZchartSvg(folder_.path(), arguments).status, 0);
    const std::string svg = readFile(path("out.svg"));
    EXPECT_EQ(checkSvg(svg), "");
    if (!c.body.empty()) {
      EXPECT_EQ(bodyOf(svg), c.body);
    } else {
      const std::string body = bodyOf(svg);
      EXPECT_NE(body.find(square2), body.rfind(square2));  // before and after the label
      EXPECT_LT(body.find(square2), body.find("<text"));
      EXPECT_GT(body.rfind(square2), body.find("<text"));
    }
  }
}

TEST_F(ZchartSvg, HugePlotThroughPipesInConstantMemory) {
#ifdef ZCHART_SANITIZED
  GTEST_SKIP() << "sanitizer shadow memory makes peak memory meaningless";
#endif
#ifdef ZCHART_EMULATOR
  GTEST_SKIP() << "the peak is the emulator's, whose own memory and code cache make it meaningless";
#endif
  // 64 MiB of marks, circles and one endless label, from a pipe to a pipe
  // (nested) and to a file (patched); only the output's length is kept.
  // Marks at more places than are remembered, so that the table of
  // strokes drawn fills and the drawing goes on plainly.
  std::string block = "IN;SP1;PU0,0;CI100,1;";
  for (int x = 0; block.size() < 1024 * 1024; ++x) {
    block += "SP3;PU" + std::to_string(x) + ",-52;ER2,2\r\nSP4;PU-56," + std::to_string(x) + ";ER2,2\r\n";
  }
  constexpr int kBlocks = 64;
  const auto feed = [&block](int pipe) {
    for (int i = 0; i < kBlocks; ++i) {
      if (!writeAllTo(pipe, block)) return;
    }
    if (!writeAllTo(pipe, "LB")) return;
    const std::string text(1024 * 1024, 'x');
    for (int i = 0; i < 8; ++i) {
      if (!writeAllTo(pipe, text)) return;
    }
  };
  // A spawned child's peak counts this process's memory at the spawn, so
  // the run to a file comes first, while this process holds little.
  SvgProcessOptions options;
  options.feedInput = feed;
  options.output = Output::File;
  const auto patched = runZchartSvg(folder_.path(), {"/dev/stdin", "big.svg"}, options);
  EXPECT_EQ(patched.status, 0);
  EXPECT_LT(patched.peakResidentKilobytes, 16 * 1024);

  options.output = Output::Pipe;
  const auto nested = runZchartSvg(folder_.path(), {"/dev/stdin", "/dev/stdout"}, options);
  EXPECT_EQ(nested.status, 0);
  EXPECT_GT(nested.output.size(), 64u * 1024 * 1024);
  EXPECT_EQ(checkSvg(nested.output), "");
  EXPECT_LT(nested.peakResidentKilobytes, 16 * 1024);

  const std::string svg = readFile(path("big.svg"));
  EXPECT_EQ(checkSvg(svg), "");
  EXPECT_EQ(bodyOf(svg), bodyOf(nested.output));
}

}  // namespace
}  // namespace zchart::preview
