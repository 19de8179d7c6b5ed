/*
 * Runs Touchstone text held in memory through the conversion and checks the chart data file that
 * comes out, along with the report of what was converted, left out or refused. Helpers build
 * sweeps, open sources and sinks over strings, and parse the written file back into a reference
 * impedance, pen words and points. Most conversion tests go from text through convert or
 * convertSeveral to parseDataFile, and compare pens, legend words and ohms with values worked out
 * by hand. Because a source may be opened twice, the helpers count openings and can hand out a
 * different text the second time. The remaining tests call the number formatter, the point writer,
 * the command line parser and the legend naming directly.
 */
#include "touchstone/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_streams.h"
#include "touchstone/command_line.h"
#include "touchstone/data_file_writer.h"
#include "touchstone/file_name_ports.h"
#include "touchstone/trace_words.h"

namespace zchart::touchstone {
namespace {

// The written file read back: the reference impedance, then the words of pens 1 to 8, then the
// points. The word of pen p is words[p - 1], so the first trace or band, which is pen 2, is
// words[1].
struct DataFile {
  double referenceImpedance = 0.0;
  std::vector<std::string> words;
  struct Point {
    double r;
    double x;
    int pen;
  };
  std::vector<Point> points;
};

// Reads whitespace-separated fields in the order they are written. It reports a legend line whose
// number is wrong but still returns what it read, so a caller that indexes points should first
// assert how many there are.
DataFile parseDataFile(const std::string& text) {
  std::istringstream in(text);
  DataFile file;
  in >> file.referenceImpedance;
  // Exactly eight numbered words are expected, unused pens included. A blank inside a word would
  // leave its tail to be read as the next pen's number, which the number check reports.
  for (int pen = 1; pen <= 8; ++pen) {
    int number = 0;
    std::string word;
    in >> number >> word;
    EXPECT_EQ(number, pen);
    file.words.push_back(word);
  }
  // Reading stops at the end of the text or at the first field that is no number, without an
  // error. A malformed point therefore shows up as a lower point count.
  DataFile::Point point{};
  while (in >> point.r >> point.x >> point.pen) file.points.push_back(point);
  return file;
}

// The chart of one trace, port 1 of a one-port file unless told.
struct OneTrace : ChartSettings {
  // Ports count from 1. The tests of files with more ports set this together with
  // portCountFromName.
  int port = 1;
  int portCountFromName = 1;
  bool portImpedanceComments = true;
};

// What one conversion left behind, gathered so that a test can tell a refusal before any output
// from a failure midway.
struct ConversionRun {
  // The trace's, with the chart's outcome.
  ConversionReport report;
  std::uint64_t pointsWritten = 0;
  // Set when the conversion asks for its sink, even if nothing is then written to it.
  bool sinkOpened = false;
  std::string output;
};

// Converts a single trace. When a second text is given, the first opening yields text and later
// ones yield secondReading, which imitates a file that changes between readings; otherwise each
// opening yields the same text.
ConversionRun convert(const std::string& text, const OneTrace& settings, const std::string& secondReading = "") {
  ConversionRun run;
  zchart::MemorySink sink(run.output);
  int readings = 0;
  // The opener captures this function's locals by reference, which holds because the conversion
  // finishes before the function returns. Each call makes a fresh source that starts at the
  // beginning of its text.
  TraceInput trace{[&]() -> std::unique_ptr<ByteSource> {
                     ++readings;
                     return std::make_unique<zchart::MemorySource>(readings > 1 && !secondReading.empty() ? secondReading
                                                                                                         : text);
                   },
                   settings.port, settings.portCountFromName, settings.portImpedanceComments, "-", std::nullopt};
  const SinkOpener openSink = [&]() -> ByteSink* {
    run.sinkOpened = true;
    return &sink;
  };
  const ChartReport chart = convertTraces({trace}, settings, openSink);
  run.report = chart.traces.front();
  // The chart's outcome replaces the trace's own, so tests of a single trace can check everything
  // through one report.
  run.report.outcome = chart.outcome;
  run.pointsWritten = chart.pointsWritten;
  return run;
}

std::vector<int> pensOf(const DataFile& file) {
  std::vector<int> pens;
  for (const auto& point : file.points) pens.push_back(point.pen);
  return pens;
}

const std::string kNineGigahertz =
    "# GHz S RI\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n8 0 0\n9 0 0\n";

// From 100 to 400 MHz in three bands, each band spans a ratio of 4^(1/3), about 1.587, which puts
// the inner edges at 158.7 and 252 MHz. Both 100 and 150 MHz then fall in pen 2, pen 3 stays
// empty, and 400 MHz closes the last band in pen 4.
TEST(Conversion, FewFrequenciesUseFewBandsAndOneFrequencyOne) {
  const DataFile three = parseDataFile(convert("# MHz RI\n100 0 0\n150 0 0\n400 0 0\n", {}).output);
  // Their ratios vary less than their steps: bands of equal ratios.
  EXPECT_EQ(three.words, (std::vector<std::string>{"Z0=50ohm", "100-159MHz", "159-252MHz", "252-400MHz",
                                                   "-", "-", "-", "-"}));
  EXPECT_EQ(pensOf(three), (std::vector<int>{2, 2, 4}));
  // A single frequency spans no range, so its word is the frequency itself: 2450.5 MHz is written
  // 2.4505GHz.
  const DataFile one = parseDataFile(convert("# MHz RI\n2450.5 0 0\n", {}).output);
  EXPECT_EQ(one.words[1], "2.4505GHz");
  EXPECT_EQ(pensOf(one), (std::vector<int>{2}));
}

// A band word "a-bUNIT" as the edges it states, in Hz.
struct StatedBand {
  double lowHz;
  double highHz;
  std::string low;
  std::string high;
};

std::optional<StatedBand> parseBandWord(const std::string& word) {
  // Plain Hz has to come last, because the other units end in it too: tried first, it would match
  // "1-2GHz" and leave a stray G in the numbers.
  static const std::vector<std::pair<std::string, double>> kUnits{
      {"GHz", 1e9}, {"MHz", 1e6}, {"kHz", 1e3}, {"Hz", 1.0}};
  for (const auto& [unit, scale] : kUnits) {
    if (!word.ends_with(unit)) continue;
    const std::string numbers = word.substr(0, word.size() - unit.size());
    // The separating dash is the first one that does not follow an e, since that one is the sign
    // of an exponent. In "1e-05-2Hz" the dash at index 2 is skipped and the one at index 5 splits
    // the word.
    std::size_t dash = numbers.find('-');
    while (dash != std::string::npos && dash > 0 && numbers[dash - 1] == 'e') dash = numbers.find('-', dash + 1);
    if (dash == std::string::npos) return std::nullopt;
    StatedBand band{0, 0, numbers.substr(0, dash) + unit, numbers.substr(dash + 1) + unit};
    band.lowHz = std::strtod(numbers.substr(0, dash).c_str(), nullptr) * scale;
    band.highHz = std::strtod(numbers.substr(dash + 1).c_str(), nullptr) * scale;
    return band;
  }
  return std::nullopt;
}

// Seventeen significant digits bring each double back exactly, so the frequencies a test compares
// with the band edges are the very ones the conversion read.
std::string sweepFile(const std::vector<double>& frequenciesHz) {
  std::string text = "# Hz S RI\n";
  // The longest %.17g takes 24 characters; with " 0 0", the line end and the terminating null that
  // makes 30, well within the buffer.
  char line[64];
  for (const double f : frequenciesHz) {
    std::snprintf(line, sizeof line, "%.17g 0 0\n", f);
    text += line;
  }
  return text;
}

// Needs a count of at least 2, because the steps are counted by count - 1. Nine points from 1 to 9
// GHz come out 1 GHz apart.
std::vector<double> linearSweep(double first, double last, int count) {
  std::vector<double> sweep;
  for (int i = 0; i < count; ++i) sweep.push_back(first + (last - first) * i / (count - 1));
  return sweep;
}

// Raises the overall ratio to an exponent running from 0 to 1, so neighbours share one ratio.
// Needs a positive first frequency and a count of at least 2.
std::vector<double> logarithmicSweep(double first, double last, int count) {
  std::vector<double> sweep;
  for (int i = 0; i < count; ++i) sweep.push_back(first * std::pow(last / first, double(i) / (count - 1)));
  return sweep;
}

// Every default band: a word of pens 2 to 8 whose edges hold each of its
// frequencies, shared with its neighbours, never degenerate, and on a
// regular sweep a fair share of the points.
TEST(Conversion, SweepBandsFollowTheSpacingAndStateTheirEdges) {
  struct Case {
    const char* name;
    std::vector<double> sweep;
    // The number of bands expected: seven where the sweep has enough frequencies, otherwise one
    // for each frequency, and a single one where the sweep is too narrow to divide.
    std::size_t bands;
    // Turns on the check that points are spread evenly over the bands, which a segmented sweep
    // cannot be held to.
    bool regular;
  };
  // The awkward entries are a start at 0 Hz, where no ratio exists, steps that differ only in the
  // seventh digit, and eight frequencies within about 0.001 Hz of each other.
  const std::vector<Case> cases{
      {"linear 1 to 9 GHz", linearSweep(1e9, 9e9, 9), 7, true},
      {"linear 2.4 to 2.4835 GHz", linearSweep(2.4e9, 2.4835e9, 201), 7, true},
      {"logarithmic 1 MHz to 1 GHz", logarithmicSweep(1e6, 1e9, 400), 7, true},
      {"logarithmic 10 Hz to 100 kHz", logarithmicSweep(10, 1e5, 1001), 7, true},
      {"linear from 0 Hz", linearSweep(0, 6e9, 601), 7, true},
      {"linear 7.5 MHz steps", linearSweep(7.5e6, 75e6, 10), 7, true},
      {"narrow", {2.400001e9, 2.4000015e9, 2.400002e9}, 3, true},
      {"too narrow for seven bands", linearSweep(1e9, 1e9 * (1 + 1e-12), 8), 1, false},
      {"two frequencies", {1e6, 2e6}, 2, true},
      {"segmented", {1e6, 2e6, 3e6, 1e9, 2e9}, 5, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ConversionRun run = convert(sweepFile(test.sweep), {});
    ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
    const DataFile file = parseDataFile(run.output);
    EXPECT_EQ(file.words[0], "Z0=50ohm");
    std::vector<StatedBand> bands;
    // Stops at the first "-", so the bands must fill the pens from 2 upwards without a gap. The
    // count asserted below catches a band that follows an unused pen.
    for (std::size_t pen = 2; pen <= 8 && file.words[pen - 1] != "-"; ++pen) {
      const auto band = parseBandWord(file.words[pen - 1]);
      ASSERT_TRUE(band) << file.words[pen - 1];
      EXPECT_LE(file.words[pen - 1].size(), 24u);
      EXPECT_LT(band->lowHz, band->highHz) << file.words[pen - 1];
      if (!bands.empty()) {
        // Neighbours may state their shared edge in different units, as in 139-373MHz and
        // 0.373-1GHz. Scaling 373 by 1e6 and 0.373 by 1e9 can differ in the last bits, hence a
        // comparison with a few units of slack.
        EXPECT_DOUBLE_EQ(bands.back().highHz, band->lowHz) << file.words[pen - 1];
      }
      bands.push_back(*band);
    }
    ASSERT_EQ(bands.size(), test.bands);
    // Points and sweep are compared index by index below, which needs one point written for each
    // frequency, in the same order.
    ASSERT_EQ(file.points.size(), test.sweep.size());
    std::vector<std::size_t> counts(bands.size());
    for (std::size_t i = 0; i < test.sweep.size(); ++i) {
      const int pen = file.points[i].pen;
      ASSERT_GE(pen, 2);
      ASSERT_LT(static_cast<std::size_t>(pen - 2), bands.size());
      const StatedBand& band = bands[static_cast<std::size_t>(pen - 2)];
      EXPECT_LE(band.lowHz, test.sweep[i]) << file.words[pen - 1];
      // A frequency on a shared edge belongs to the band above it. The last band has none above,
      // so it also includes its upper edge; otherwise the sweep's highest frequency would have no
      // pen. With seven bands this is pen 8, as 8 - 1 = 7.
      const bool last = static_cast<std::size_t>(pen - 1) == bands.size();
      if (last) {
        EXPECT_LE(test.sweep[i], band.highHz) << file.words[pen - 1];
      } else {
        EXPECT_LT(test.sweep[i], band.highHz) << file.words[pen - 1];
      }
      ++counts[static_cast<std::size_t>(pen - 2)];
    }
    // A sweep of a few points cannot be shared out evenly among seven bands, so short ones are
    // exempt.
    if (test.regular && test.sweep.size() >= 20) {
      const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
      // The limit is integer arithmetic from left to right: with a fewest of 28 points, 28 * 3 / 2
      // + 1 allows up to 43 in the fullest band.
      EXPECT_LE(*most, *fewest * 3 / 2 + 1) << "points per band: " << testing::PrintToString(counts);
    }
  }
}

// Steps in hertz that vary by 1 % vary less than their ratios' logarithms
// do (by half), though the ratios themselves vary by only 0.5 %: the bands
// stay linear, as wide at the top as at the bottom, where logarithmic ones
// would widen nearly twofold.
TEST(Conversion, UnevenLinearStepsKeepLinearBands) {
  std::vector<double> sweep{1e6};
  // Odd steps are 10.1 kHz and even ones 10 kHz. Fifty of the first and forty-nine of the second
  // take the sweep from 1 MHz to 1.995 MHz.
  for (int i = 1; i < 100; ++i) sweep.push_back(sweep.back() + (i % 2 == 0 ? 1e4 : 1.01e4));
  const ConversionRun run = convert(sweepFile(sweep), {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  const DataFile file = parseDataFile(run.output);
  const auto first = parseBandWord(file.words[1]);
  const auto last = parseBandWord(file.words[7]);
  ASSERT_TRUE(first && last) << testing::PrintToString(file.words);
  // Compares the widths of pens 8 and 2. Seven logarithmic bands over a ratio of 1.995 would give
  // 1.995^(6/7), about 1.81, far outside the tolerance around 1.
  const double widening = (last->highHz - last->lowHz) / (first->highHz - first->lowHz);
  EXPECT_NEAR(widening, 1.0, 0.2) << testing::PrintToString(file.words);
}

// Pins the exact words. Each band spans a ratio of 1000^(1/7), about 2.683, and the edges are
// rounded to three digits. A word takes the unit of its upper edge, so the edge at 373 MHz reads
// 0.373 in the band that ends at 1 GHz.
TEST(Conversion, SweepBandWordsOfTheShippedExample) {
  const ConversionRun run = convert(sweepFile(logarithmicSweep(1e6, 1e9, 400)), {});
  EXPECT_EQ(parseDataFile(run.output).words,
            (std::vector<std::string>{"Z0=50ohm", "1-2.68MHz", "2.68-7.2MHz", "7.2-19.3MHz", "19.3-51.8MHz",
                                      "51.8-139MHz", "139-373MHz", "0.373-1GHz"}));
}

TEST(Conversion, GivenEdgesAreWrittenAndComparedAsWritten) {
  struct Case {
    const char* edges;
    std::vector<std::string> words;  // pens 2 on
  };
  // A number without a unit is in hertz, and a band between edges given in different units is
  // written in the upper one's, so 1 MHz becomes 0.001 next to 2.4GHz. Six edges make seven bands,
  // which use up pens 2 to 8. The exponent cases show that very small and very large edges keep
  // their short form.
  const std::vector<Case> cases{
      {"7.5MHz", {"<7.5MHz", ">=7.5MHz"}},
      {"1MHz,2.4GHz", {"<1MHz", "0.001-2.4GHz", ">=2.4GHz"}},
      {"1,2,3,4,5,6", {"<1Hz", "1-2Hz", "2-3Hz", "3-4Hz", "4-5Hz", "5-6Hz", ">=6Hz"}},
      {"1e-320", {"<1e-320Hz", ">=1e-320Hz"}},
      {"1e290GHz", {"<1e290GHz", ">=1e290GHz"}},
      {"2.4000001GHz", {"<2.4GHz", ">=2.4GHz"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.edges);
    OneTrace settings;
    std::string error;
    settings.bandEdgesHz = parseBandEdges(test.edges, error);
    ASSERT_TRUE(settings.bandEdgesHz) << error;
    const DataFile file = parseDataFile(convert("# GHz RI\n2.4 0 0\n2.4000001 0 0\n", settings).output);
    // Skips pen 1 and takes as many words as the case lists, so the words of later pens are not
    // compared.
    const std::vector<std::string> words(file.words.begin() + 1, file.words.begin() + 1 + test.words.size());
    EXPECT_EQ(words, test.words);
  }
  // 2.4000001 GHz is written 2.4GHz, so it is in the band from 2.4GHz on.
  OneTrace settings;
  std::string error;
  settings.bandEdgesHz = parseBandEdges("2.4000001GHz", error);
  // If the unrounded edge decided, 2.4 GHz would land in pen 2 under the word "<2.4GHz",
  // contradicting the legend.
  EXPECT_EQ(pensOf(parseDataFile(convert("# GHz RI\n2.4 0 0\n2.4000001 0 0\n", settings).output)),
            (std::vector<int>{3, 3}));
}

TEST(Conversion, BandEdgesThatAreNoFrequencyAreRefused) {
  // An edge must be a positive, finite number of hertz: 1e308GHz is a readable number, but scaling
  // it to hertz overflows. An empty item between two commas is refused as well.
  for (const char* edges : {"0", "-1MHz", "1e308GHz", "inf", "nan", "1MHz,,2MHz"}) {
    std::string error;
    EXPECT_FALSE(parseBandEdges(edges, error)) << edges;
    EXPECT_NE(error.find("expected a frequency"), std::string::npos) << edges << ": " << error;
  }
  // The first pair ascends, but only beyond the sixth significant digit. Both edges would be
  // written 100MHz, leaving a band between two equal edges, so it gets the same refusal as a
  // descending pair.
  for (const char* edges : {"100MHz,100.00000000000001MHz", "2MHz,1MHz"}) {
    std::string error;
    EXPECT_FALSE(parseBandEdges(edges, error)) << edges;
    EXPECT_NE(error.find("expected ascending frequencies"), std::string::npos) << edges << ": " << error;
  }
  std::string error;
  // Six edges are the limit because they make seven bands, one for each pen from 2 to 8.
  EXPECT_TRUE(parseBandEdges("1,2,3,4,5,6", error));
  EXPECT_FALSE(parseBandEdges("1,2,3,4,5,6,7", error));
  EXPECT_NE(error.find("at most 6 edges"), std::string::npos) << error;
}

TEST(Conversion, LegendWordsStayShortForAwkwardSweeps) {
  // These sweeps strain the wording in different ways: twelve decades in one range, neighbours
  // that differ only in the seventh digit, a start at 0 Hz, and frequencies far beyond the largest
  // unit, where plain decimals would run long.
  for (const std::string& sweep : {std::string("# Hz RI\n1 0 0\n999999999999 0 0\n"),
                                   std::string("# GHz RI\n2.400001 0 0\n2.400002 0 0\n"),
                                   std::string("# Hz RI\n0 0 0\n1 0 0\n"),
                                   std::string("# GHz RI\n1 0 0\n6.6e45 0 0\n"),
                                   std::string("# Hz RI\n0 0 0\n1e300 0 0\n")}) {
    const DataFile file = parseDataFile(convert(sweep, {}).output);
    for (const auto& word : file.words) {
      EXPECT_LE(word.size(), 24u) << word;
      EXPECT_EQ(word.find_first_of(" \t"), std::string::npos) << word;
    }
    EXPECT_NE(file.words[0], file.words[1]) << sweep;
  }
}

// The three edges are spelled in GHz, MHz and bare hertz, yet the words come out in one unit. A
// point exactly on an edge goes to the band above: 2.4 GHz is pen 3, 2.45 is pen 4 and 2.5 is pen
// 5.
TEST(Conversion, GivenEdgesMakeOpenEndedBands) {
  OneTrace settings;
  std::string error;
  settings.bandEdgesHz = parseBandEdges("2.4GHz,2450MHz,2.5e9", error);
  ASSERT_TRUE(settings.bandEdgesHz) << error;
  const ConversionRun run = convert("# GHz RI\n2.3 0 0\n2.4 0 0\n2.45 0 0\n2.49 0 0\n2.5 0 0\n2.6 0 0\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.words, (std::vector<std::string>{"Z0=50ohm", "<2.4GHz", "2.4-2.45GHz", "2.45-2.5GHz",
                                                  ">=2.5GHz", "-", "-", "-"}));
  EXPECT_EQ(pensOf(file), (std::vector<int>{2, 3, 4, 4, 5, 5}));
}

// Return loss is -20·log10|S|, so the 10 dB limit lies at |S| = 0.316228. That puts 0.3162 just on
// the well-matched side in pen 3 and 0.3163 just on the other in pen 2.
TEST(Conversion, MatchColoursByReturnLoss) {
  OneTrace settings;
  settings.matchThresholdDb = 10.0;
  // |S| = 0.1 is 20 dB, 0.5 is 6 dB, 0.316227766 just under 10 dB.
  const ConversionRun run = convert("# RI\n1 0.1 0\n2 0.5 0\n3 0.3162 0\n4 0.3163 0\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.words[2], "RL>=10dB");
  EXPECT_EQ(file.words[1], "RL<10dB");
  EXPECT_EQ(pensOf(file), (std::vector<int>{3, 2, 3, 2}));
}

// The chosen 75 ohms become the chart's reference only. The ohms of each point still come from the
// file's own R 50, without renormalising.
TEST(Conversion, WritesThePortImpedanceAgainstTheChosenZ0) {
  OneTrace settings;
  settings.chartReference = 75.0;
  const ConversionRun run = convert("# RI R 50\n1 0.3 0.1\n2 -0.999999 0.000001\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.referenceImpedance, 75.0);
  ASSERT_EQ(file.points.size(), 2u);
  // 50·(1.3 + 0.1j)/(0.7 − 0.1j) = 90 + 20j, and the near short
  // 50·(1 + j)·1e-6/(1.999999 − 1e-6·j) multiplied out by the conjugate.
  EXPECT_NEAR(file.points[0].r, 90.0, 1e-12);
  EXPECT_NEAR(file.points[0].x, 20.0, 1e-12);
  // Here 1 + S is (1 + j)·1e-6 and 1 - S is 1.999999 - 1e-6·j. Multiplying by the conjugate gives
  // 1.999998 + 2j in units of 1e-6 over this squared magnitude, and the factor 50 turns 1e-6 into
  // 5e-5.
  const double denominator = 1.999999 * 1.999999 + 1e-12;
  // 1 + S holds the rounding of -0.999999 magnified 1e6 times: 1e-9 relative.
  EXPECT_NEAR(file.points[1].r, 5e-5 * 1.999998 / denominator, 2.5e-14);
  EXPECT_NEAR(file.points[1].x, 5e-5 * 2.0 / denominator, 2.5e-14);
}

TEST(DataFileWriter, NumbersReadBackExactlyInPlainDecimal) {
  // Covers a sum that needs seventeen digits, a negative zero, the smallest subnormal and the
  // largest double, since shortening must not lose a bit at either end of the range.
  const std::vector<double> values{0.1 + 0.2, -0.0, 1e-300, 4.9406564584124654e-324, 123456789.123456789,
                                   -6282.556988647112, 3.4e38, 1.7976931348623157e308};
  for (const double value : values) {
    char buffer[32];
    const std::string_view text = shortestDecimal(value, buffer);
    EXPECT_EQ(text.find_first_not_of("0123456789.-+e"), std::string::npos) << text;
    double readBack = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), readBack);
    EXPECT_EQ(readBack, value) << text;
  }
}

TEST(DataFileWriter, WritesOnlyPointsZchartPlaces) {
  // Each row pairs a reference with an impedance and says whether writePoint should accept it. In
  // the third row 1e10 / 1e-30 is 1e40, beyond the single-precision limit of about 3.4e38.
  const struct {
    double reference;
    std::complex<double> impedance;
    bool written;
  } rows[] = {
      {50.0, {1e38, -1e38}, true},
      {50.0, {1e39, 0.0}, false},     // infinite in single precision
      {1e-30, {1e10, 0.0}, false},    // the normalised value overflows
      {50.0, {-50.0, 0.0}, false},    // -Z0 has no reflection coefficient
      {50.0, {-50.0, 1e-3}, true},
      {50.0, {-50.0, 5e-29}, false},  // -Z0 once read in single precision
  };
  for (const auto& row : rows) {
    std::string output;
    MemorySink sink(output);
    DataFileWriter writer(sink);
    std::array<std::string, kPenCount> words;
    words.fill("-");
    writer.writeHeader(row.reference, words);
    EXPECT_EQ(writer.writePoint(row.impedance, 2), row.written) << row.impedance;
    // The output is examined after close, so the line count does not depend on what the writer may
    // hold back until then.
    writer.close();
    // Z0 and the legend, then the point's line when it was written.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), row.written ? 10 : 9) << row.impedance;
  }
}

// At S = 1 the impedance (1 + S)/(1 - S) has no finite value, so the point is written with the
// largest single-precision resistance and no reactance, and is counted as an open circuit rather
// than as left out. The points at 3 and 5 MHz, with |S| of 1.5 and 2, are the two active ones; the
// first of them supplies the reported frequency and magnitude.
TEST(Conversion, OpenCircuitsAreDrawnAtTheChartsEndAndActivePointsNoted) {
  // |S| = 1 + 1e-12 is a passive port's rounding, not an active one.
  const ConversionRun run = convert("# MHz RI\n1 1 0\n2 0.5 0\n3 1.5 0\n4 1 0\n5 2 0\n6 0 1.000000000001\n", {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  const auto points = parseDataFile(run.output).points;
  ASSERT_EQ(points.size(), 6u);
  for (const std::size_t open : {0u, 3u}) {
    EXPECT_EQ(points[open].r, std::numeric_limits<float>::max());
    EXPECT_EQ(points[open].x, 0.0);
  }
  EXPECT_EQ(run.report.leftOutCount, 0u);
  EXPECT_EQ(run.report.openCircuitCount, 2u);
  EXPECT_EQ(run.report.firstOpenCircuitHz, 1e6);
  ASSERT_TRUE(run.report.firstActiveHz);
  EXPECT_EQ(*run.report.firstActiveHz, 3e6);
  EXPECT_EQ(run.report.firstActiveMagnitude, 1.5);
  EXPECT_EQ(run.report.activeCount, 2u);
}

// The four magnitudes bracket an excess of 1e-9 over 1. The first exceeds it by 0.9e-9, the second
// is exactly on the circle, the diagonal one comes to about 1 + 0.97e-9, and only the last, at
// 1.1e-9, counts as active.
TEST(Conversion, OnlyAMagnitudeAboveTheToleranceIsActive) {
  // Just within the tolerance, just above it, on the unit circle, and at
  // its point nearest a tolerance's reach along the diagonal.
  const ConversionRun run = convert(
      "# MHz RI\n1 0 1.0000000009\n2 0.6 0.8\n3 0.70710678187 -0.70710678187\n4 0 -1.0000000011\n", {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  ASSERT_TRUE(run.report.firstActiveHz);
  EXPECT_EQ(*run.report.firstActiveHz, 4e6);
  EXPECT_EQ(run.report.firstActiveMagnitude, 1.0000000011);
  EXPECT_EQ(run.report.activeCount, 1u);
}

// The largest single-precision resistance, about 3.4e38, is only some 3400 times a reference of
// 1e35. It would be drawn at a reflection of about 0.9994 instead of 1, so the point is dropped
// and reported with its reason.
TEST(Conversion, AnOpenCircuitIsLeftOutWhereNoResistanceReachesTheChartsEnd) {
  OneTrace settings;
  settings.chartReference = 1e35;
  const ConversionRun run = convert("# MHz RI\n1 1 0\n2 0.5 0\n", settings);
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  EXPECT_EQ(parseDataFile(run.output).points.size(), 1u);
  EXPECT_EQ(run.report.openCircuitCount, 0u);
  EXPECT_EQ(run.report.leftOutCount, 1u);
  EXPECT_EQ(run.report.leftOut[0].reason, LeftOutFrequency::Reason::OpenCircuit);
}

TEST(Conversion, AFaultyFileWithDefaultBandsWritesNothing) {
  const ConversionRun run = convert("# RI\n1 0 0\n2 0 0\n3 0,5 0\n", {});
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputFaulty);
  ASSERT_TRUE(run.report.problem);
  EXPECT_EQ(run.report.problem->position, (SourcePosition{4, 3}));
  EXPECT_FALSE(run.sinkOpened);
}

// A match threshold needs no knowledge of the sweep, so points are written while the file is being
// read. The two records before the fault stay, and the output ends on a complete line.
TEST(Conversion, AFaultyFileReadOnceKeepsTheRecordsBeforeTheFault) {
  OneTrace settings;
  settings.matchThresholdDb = 10.0;
  const ConversionRun run = convert("# RI\n1 0 0\n2 0 0\n3 0,5 0\n", settings);
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputFaulty);
  EXPECT_EQ(run.pointsWritten, 2u);
  EXPECT_EQ(parseDataFile(run.output).points.size(), 2u);
  EXPECT_EQ(run.output.back(), '\n');
}

// The report carries the file's real port count, 2, so that a message can name it, and the refusal
// comes before the sink is opened.
TEST(Conversion, PortBeyondTheFileIsRefused) {
  OneTrace settings;
  settings.port = 3;
  settings.portCountFromName = 2;
  const ConversionRun run = convert("# RI\n1 0 0 0 0 0 0 0 0\n", settings);
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::PortOutOfRange);
  EXPECT_EQ(run.report.portCount, 2);
  EXPECT_FALSE(run.sinkOpened);
}

// The second port takes the second value of [Reference], 25 ohms, and S22 from the last pair of
// the record: 25·1.5/0.5 = 75. Using the first port's 50 would give 150.
TEST(Conversion, TheLastPortUsesItsOwnReference) {
  OneTrace settings;
  settings.port = 2;
  settings.portCountFromName = 2;
  const ConversionRun run = convert("[Version] 2.0\n# RI\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                          "[Number of Frequencies] 1\n[Reference] 50 25\n[Network Data]\n"
                          "1 0 0 0 0 0 0 0.5 0\n",
                          settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.referenceImpedance, 25.0);
  ASSERT_EQ(file.points.size(), 1u);
  EXPECT_EQ(file.points[0].r, 75.0);
}

// The second text ends after two of the nine frequencies, although each of its lines is valid.
TEST(Conversion, AFileThatChangesBetweenReadingsIsReported) {
  const ConversionRun run = convert(kNineGigahertz, {}, "# GHz S RI\n1 0 0\n2 0 0\n");
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputChanged);
}

// The second reading converts only the numbers the trace needs: a change
// anywhere else in a line, into whatever bytes, is a change of the file all
// the same, never a conversion.
TEST(Conversion, AChangeTheSecondReadingNeedNotReadIsReported) {
  // After the frequency come four pairs. Port 1 needs the first, 0.5 0.1, and port 2 the last,
  // -0.5 0.25, so a change in the final number touches what port 2 reads but not what port 1 does.
  const std::string line = "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0.25\n";
  const std::string file = "# GHz S RI R 50\n1 0.5 0 0 0 0 0 -0.5 0\n" + line + "3 0 0 0 0 0 0 0 0\n";
  // The changes range from another valid digit through malformed numbers and control bytes to
  // missing or added fields and an added port impedance comment. The literal holding \x1a is split
  // in two because the digits after it would otherwise be taken as part of the hexadecimal escape.
  const std::vector<std::string> changedLines = {
      "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0.26\n", "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 x.25\n",
      "2 0.5 0.1 0.2 0.3 1..4 0.5 -0.5 0.25\n", "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0.2-\n",
      "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 .e25\n",  "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0!25\n",
      "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0\x1a" "25\n", "2 0.5 0.1 0.2 0.3 0.4\r0.5 -0.5 0.25\n",
      "2 0.5 0.1 0.2 0.3\n",                      "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0.25 0\n",
      "2 0.5 0.1 0.2 0.3 0.4 0.5 -0.5 0.25 ! Port Impedance 40 0 60 0\n",
  };
  for (const int port : {1, 2}) {
    OneTrace settings;
    settings.port = port;
    settings.portCountFromName = 2;
    // The control case: an identical second reading must convert, so the failures expected below
    // can come only from the changed line.
    ASSERT_EQ(convert(file, settings, file).report.outcome, ConversionReport::Outcome::Converted);
    for (const std::string& changed : changedLines) {
      std::string second = file;
      // Replaces the line together with its line end, so each replacement must bring its own. The
      // line occurs once in the file.
      second.replace(second.find(line), line.size(), changed);
      EXPECT_EQ(convert(file, settings, second).report.outcome, ConversionReport::Outcome::InputChanged)
          << changed << " port " << port;
    }
  }
}

struct TracesRun {
  ChartReport report;
  std::string output;
};

// Each (file, port) is a trace; a second text, when given, is what the
// file holds at its second reading.
TracesRun convertSeveral(const std::vector<std::tuple<std::string, int, int>>& traces,
                         std::optional<double> chartReference = std::nullopt,
                         std::map<std::size_t, std::string> secondReadings = {}) {
  TracesRun run;
  zchart::MemorySink sink(run.output);
  std::vector<TraceInput> inputs;
  // The openers may be copied along with their inputs, so the counts live in one shared map
  // instead of inside each lambda. A missing entry starts at 0, and the first opening therefore
  // counts as 1.
  auto readings = std::make_shared<std::map<std::size_t, int>>();
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const std::string text = std::get<0>(traces[i]);
    const int port = std::get<1>(traces[i]);
    const int ports = std::get<2>(traces[i]);
    std::string second = secondReadings.count(i) ? secondReadings[i] : text;
    // Captures its texts by value because the loop's locals end with each pass. The legend words
    // are t1, t2 and so on, and the empty last field makes each trace do its own first reading.
    inputs.push_back(TraceInput{[text, second, i, readings]() -> std::unique_ptr<ByteSource> {
                                  return std::make_unique<zchart::MemorySource>(++(*readings)[i] > 1 ? second : text);
                                },
                                port, ports, true, std::string("t").append(std::to_string(i + 1)), std::nullopt});
  }
  ChartSettings settings;
  settings.chartReference = chartReference;
  run.report = convertTraces(inputs, settings, [&]() -> ByteSink* { return &sink; });
  return run;
}

// S11 is 0.5 and S22 is -0.5 at 75 ohms, so port 1 comes to 75·1.5/0.5 = 225 ohms and port 2 to
// 75·0.5/1.5 = 25 ohms.
const std::string kTwoPort = "# MHz S RI R 75\n1 0.5 0 0 0 0 0 -0.5 0\n2 0.5 0 0 0 0 0 -0.5 0\n";
const std::string kOnePort = "# MHz S RI R 50\n1 0 0\n";

TEST(Conversion, PortImpedanceCommentsAreEachFrequencysReferences) {
  // Zin = Zref·(1 + S)/(1 − S): (40 + 10j)·1.2/0.8 = 60 + 15j, and
  // (30 − 20j)·1/1 = 30 − 20j.
  const std::string file =
      "# MHz S RI R 50\n1 0.2 0\n! Port Impedance 40 10\n2 0 0\n! Port Impedance 30 -20\n";
  const ConversionRun run = convert(file, {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  EXPECT_TRUE(run.report.portImpedanceComments);
  const DataFile data = parseDataFile(run.output);
  // Without a chosen Z0, the chart takes the real part of the port impedance at the first
  // frequency, 40 + 10j. The different impedance at the second frequency changes that point's ohms
  // but not the chart.
  EXPECT_EQ(data.referenceImpedance, 40.0);
  EXPECT_EQ(data.words[0], "Z0=40ohm");
  ASSERT_EQ(data.points.size(), 2u);
  EXPECT_NEAR(data.points[0].r, 60.0, 1e-12);
  EXPECT_NEAR(data.points[0].x, 15.0, 1e-12);
  EXPECT_EQ(data.points[1].r, 30.0);
  EXPECT_EQ(data.points[1].x, -20.0);

  // With the comments ignored, the R 50 of the option line applies again, and the first point
  // becomes 50·1.2/0.8 = 75 ohms.
  OneTrace ignoring;
  ignoring.portImpedanceComments = false;
  const ConversionRun ignored = convert(file, ignoring);
  EXPECT_FALSE(ignored.report.portImpedanceComments);
  const DataFile fromR = parseDataFile(ignored.output);
  EXPECT_EQ(fromR.referenceImpedance, 50.0);
  EXPECT_NEAR(fromR.points[0].r, 75.0, 1e-12);
}

// A reference of 0 + 29j offers no positive resistance to centre the chart on, so the conversion
// refuses before opening the sink. Once Z0 is given, the port impedance still sets the point:
// 29j·1.2/0.8 = 43.5j.
TEST(Conversion, APortImpedanceWithoutPositiveRealPartNeedsAGivenZ0) {
  const std::string file = "# MHz S RI R 50\n1 0.2 0\n! Port Impedance 0 29\n";
  const ConversionRun refused = convert(file, {});
  EXPECT_EQ(refused.report.outcome, ConversionReport::Outcome::ReferenceNotPositive);
  EXPECT_EQ(refused.report.firstPortImpedance, std::complex<double>(0, 29));
  EXPECT_FALSE(refused.sinkOpened);
  OneTrace settings;
  settings.chartReference = 50.0;
  const ConversionRun given = convert(file, settings);
  ASSERT_EQ(given.report.outcome, ConversionReport::Outcome::Converted);
  const DataFile data = parseDataFile(given.output);
  EXPECT_EQ(data.referenceImpedance, 50.0);
  EXPECT_NEAR(data.points[0].r, 0.0, 1e-12);
  EXPECT_NEAR(data.points[0].x, 29 * 1.5, 1e-12);
}

TEST(Conversion, SeveralTracesShareTheChartOnePenEach) {
  const TracesRun run = convertSeveral({{kTwoPort, 1, 2}, {kTwoPort, 2, 2}, {kOnePort, 1, 1}});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  const DataFile file = parseDataFile(run.output);
  // Z0 is the first trace's reference; each trace is in ohms of its own.
  EXPECT_EQ(file.referenceImpedance, 75.0);
  EXPECT_EQ(file.words, (std::vector<std::string>{"Z0=75ohm", "t1", "t2", "t3", "-", "-", "-", "-"}));
  // The points follow trace by trace, not frequency by frequency: two for each port of the first
  // file, then the single point of the other.
  EXPECT_EQ(pensOf(file), (std::vector<int>{2, 2, 3, 3, 4}));
  ASSERT_EQ(file.points.size(), 5u);
  EXPECT_DOUBLE_EQ(file.points[0].r, 225.0);
  EXPECT_DOUBLE_EQ(file.points[2].r, 25.0);
  EXPECT_DOUBLE_EQ(file.points[4].r, 50.0);
  EXPECT_EQ(run.report.references, (std::vector<std::optional<double>>{75.0, 75.0, 50.0}));
  // A given Z0 takes precedence over the 75 ohms of the first trace.
  EXPECT_EQ(convertSeveral({{kTwoPort, 1, 2}, {kOnePort, 1, 1}}, 60.0).report.chartReference, 60.0);
}

TEST(Conversion, AFaultInAnyTraceWritesNothing) {
  const TracesRun faulty = convertSeveral({{kOnePort, 1, 1}, {"# RI\n1 0,5 0\n", 1, 1}});
  EXPECT_EQ(faulty.report.outcome, ConversionReport::Outcome::InputFaulty);
  // Traces are counted from 0 here, so this is the second one. The valid first trace must not have
  // left anything in the output.
  EXPECT_EQ(faulty.report.failedTrace, 1u);
  EXPECT_TRUE(faulty.output.empty());
  const TracesRun port = convertSeveral({{kOnePort, 1, 1}, {kOnePort, 2, 1}});
  EXPECT_EQ(port.report.outcome, ConversionReport::Outcome::PortOutOfRange);
  EXPECT_TRUE(port.output.empty());
  // The map's key is the trace's index: at its second reading, the second trace has gained a
  // frequency.
  const TracesRun changed = convertSeveral({{kOnePort, 1, 1}, {kOnePort, 1, 1}}, std::nullopt,
                                           {{1, "# MHz S RI R 50\n1 0 0\n2 0 0\n"}});
  EXPECT_EQ(changed.report.outcome, ConversionReport::Outcome::InputChanged);
  EXPECT_EQ(changed.report.failedTrace, 1u);
}

// Traces of one file read it once for all their first readings, and find
// what each would have found reading it alone: its port's reference and
// whether the port is the file's.
TEST(Conversion, TracesOfOneFileShareItsFirstReading) {
  const std::string file = "# MHz S RI R 50\n1 0.2 0 0 0 0 0 0.5 0\n! Port Impedance 40 0 60 0\n"
                           "2 0.2 0 0 0 0 0 -0.5 0\n! Port Impedance 40 0 60 0\n";
  struct Run {
    ChartReport report;
    std::string output;
    int openings = 0;
  };
  // Converts the given ports of one file and counts how often the file is opened. With shared set,
  // each trace names trace 0 as the one whose first reading it uses, trace 0 itself included.
  const auto run = [&](const std::vector<int>& ports, bool shared) {
    Run result;
    zchart::MemorySink sink(result.output);
    std::vector<TraceInput> inputs;
    for (const int port : ports) {
      inputs.push_back(TraceInput{[&]() -> std::unique_ptr<ByteSource> {
                                    ++result.openings;
                                    return std::make_unique<zchart::MemorySource>(file);
                                  },
                                  port, 2, true, std::string("p").append(std::to_string(port)),
                                  shared ? std::optional<std::size_t>(0) : std::nullopt});
    }
    result.report = convertTraces(inputs, ChartSettings{}, [&]() -> ByteSink* { return &sink; });
    return result;
  };
  const Run alone = run({2, 1}, false);
  const Run shared = run({2, 1}, true);
  ASSERT_EQ(alone.report.outcome, ConversionReport::Outcome::Converted);
  // Two traces with two readings each open the file four times. Sharing merges only the first
  // readings, which leaves one of those and two second ones.
  EXPECT_EQ(alone.openings, 4);
  EXPECT_EQ(shared.openings, 3);
  EXPECT_EQ(shared.output, alone.output);
  // The order follows the requested ports, 2 then 1, so the 60 ohms of the second port come first.
  EXPECT_EQ(shared.report.references, (std::vector<std::optional<double>>{60.0, 40.0}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(shared.report.traces[i].portCount, 2);
    EXPECT_TRUE(shared.report.traces[i].portImpedanceComments);
    EXPECT_EQ(shared.report.traces[i].firstPortImpedance, alone.report.traces[i].firstPortImpedance);
  }
  // A shared reading still has to check each trace's own port: the file has two, so the trace
  // asking for port 3 is the one reported.
  const Run beyond = run({1, 3}, true);
  EXPECT_EQ(beyond.report.outcome, ConversionReport::Outcome::PortOutOfRange);
  EXPECT_EQ(beyond.report.failedTrace, 1u);
  EXPECT_EQ(beyond.report.traces[1].portCount, 2);
  EXPECT_TRUE(beyond.output.empty());
}

// Covers both ways of giving a value, as the next argument and after an equals sign. The port
// count is taken from the file's own extension whatever its case, not from the .s3p of the
// directory. A match threshold on a single trace gets by with one reading.
TEST(CommandLine, ReadsOptionsAndThePortCountOfTheName) {
  const std::vector<std::string_view> arguments{"--port", "2", "-o", "out.dat", "--z0=75",
                                                "--match", "9.5", "dir.s3p/antenna.S4P"};
  const CommandLineOutcome parsed = parseCommandLine(arguments);
  ASSERT_TRUE(parsed.commandLine) << parsed.error;
  EXPECT_EQ(parsed.commandLine->ports, (std::vector<int>{2}));
  EXPECT_EQ(parsed.commandLine->outputPath, "out.dat");
  EXPECT_EQ(parsed.commandLine->settings.chartReference, 75.0);
  EXPECT_EQ(parsed.commandLine->settings.matchThresholdDb, 9.5);
  EXPECT_EQ(portCountFor(*parsed.commandLine, "dir.s3p/antenna.S4P"), 4);
  EXPECT_FALSE(needsTwoReadings(1, parsed.commandLine->settings));
}

// Each refusal names what is wrong with its command line.
TEST(CommandLine, RefusesWhatCannotWork) {
  // The whole message is compared. Traces are files times ports, so four files with two ports make
  // eight. An option takes the next argument as its value whatever it looks like, which is why -50
  // and a.s1p turn up in the messages as bad values.
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view error;
  } rows[] = {
      {{}, "expected a Touchstone file"},
      {{"--bands", "1GHz", "a.s1p", "b.s1p"}, "--bands needs a single trace: with several, each trace has one pen"},
      {{"--match", "10", "--port", "1,2", "a.s2p"}, "--match needs a single trace: with several, each trace has one pen"},
      {{"--port", "1,2", "a.s2p", "b.s2p", "c.s2p", "d.s2p"}, "expected at most 7 traces (pens 2 to 8), found 8"},
      {{"--port", "1,,2", "a.s2p"}, "--port: expected whole numbers from 1, separated by commas, found \"1,,2\""},
      {{"--port", "1,", "a.s2p"}, "--port: expected whole numbers from 1, separated by commas, found \"1,\""},
      {{"--port", "0", "a.s1p"}, "--port: expected whole numbers from 1, separated by commas, found \"0\""},
      {{"--z0", "-50", "a.s1p"}, "--z0: expected a positive number of ohms, found \"-50\""},
      {{"--bands", "2.5GHz,2.4GHz", "a.s1p"},
       "--bands: expected ascending frequencies, apart in their first 6 significant digits"},
      {{"--bands", "1,2,3,4,5,6,7,8", "a.s1p"}, "--bands: expected at most 6 edges (seven bands, in pens 2 to 8)"},
      {{"--bands", "2.4GHz", "--match", "10", "a.s1p"}, "--bands and --match exclude each other"},
      {{"--match", "a.s1p"}, "--match: expected a return loss in dB, found \"a.s1p\""},
      {{"--unknown", "a.s1p"}, "unknown option --unknown"},
  };
  for (const auto& row : rows) {
    const CommandLineOutcome parsed = parseCommandLine(row.arguments);
    EXPECT_FALSE(parsed.commandLine) << row.error;
    EXPECT_EQ(parsed.error, row.error);
  }
}

// Options may stand between files. --port lists the ports to draw, while --ports states how many
// the file has, which standard input needs because "-" has no extension to tell it.
TEST(CommandLine, ReadsSeveralFilesAndPorts) {
  const std::vector<std::string_view> arguments{"--port", "2,1", "amp.s2p", "-", "--ports", "2", "sim.s2p"};
  const CommandLineOutcome parsed = parseCommandLine(arguments);
  ASSERT_TRUE(parsed.commandLine) << parsed.error;
  EXPECT_EQ(parsed.commandLine->inputPaths, (std::vector<std::string>{"amp.s2p", "-", "sim.s2p"}));
  EXPECT_EQ(parsed.commandLine->ports, (std::vector<int>{2, 1}));
  EXPECT_EQ(portCountFor(*parsed.commandLine, "-"), 2);
  // Seven traces just fit pens 2 to 8, whether they come from one file or several; two files with
  // four ports each are one too many.
  const std::vector<std::string_view> seven{"--port", "1,2,3,4,5,6,7", "a.s7p"};
  EXPECT_TRUE(parseCommandLine(seven).commandLine);
  const std::vector<std::string_view> eight{"--port", "1,2,3,4", "a.s4p", "b.s4p"};
  EXPECT_EQ(parseCommandLine(eight).error, "expected at most 7 traces (pens 2 to 8), found 8");
  const std::vector<std::string_view> bands{"--bands", "1GHz", "a.s1p", "b.s1p"};
  EXPECT_EQ(parseCommandLine(bands).error, "--bands needs a single trace: with several, each trace has one pen");
}

TEST(TraceWords, NameFileAndPortDistinctlyWithinTheLegend) {
  struct Case {
    const char* rule;
    std::vector<TraceName> traces;
    std::vector<std::string> words;
  };
  // The port tag is never shortened, so the name gives way: twenty characters plus ":S22" make the
  // limit of 24. A number such as ~1 takes two more from the name, leaving eighteen. Only words
  // that would otherwise be equal are numbered, so c keeps its plain name. From port 10 on, a
  // comma separates the two indices.
  const std::vector<Case> cases{
      {"base name without .sNp, and the port", {{"dir/amp.s2p", 1}, {"dir/amp.s2p", 2}}, {"amp:S11", "amp:S22"}},
      {"other extensions stay", {{"sim.ts", 1}, {"a.b.S1P", 1}}, {"sim.ts:S11", "a.b:S11"}},
      {"standard input", {{"-", 1}, {"x.s1p", 1}}, {"stdin:S11", "x:S11"}},
      {"ports from 10 keep apart", {{"big.s12p", 10}, {"big.s12p", 1}}, {"big:S10,10", "big:S11"}},
      {"long names are cut, never the tag",
       {{"a_very_long_measurement_name.s2p", 2}, {"b.s2p", 12}},
       {"a_very_long_measurem:S22", "b:S12,12"}},
      {"blanks and control bytes", {{"ring slot.s2p", 1}, {"t\tab.s1p", 1}}, {"ring_slot:S11", "t_ab:S11"}},
      {"the same name twice is numbered",
       {{"a/amp.s2p", 1}, {"b/amp.s2p", 1}, {"c.s1p", 1}},
       {"amp~1:S11", "amp~2:S11", "c:S11"}},
      {"names that meet once cut are numbered",
       {{"measurement_of_the_amplifier_1.s1p", 1}, {"measurement_of_the_amplifier_2.s1p", 1}},
       {"measurement_of_the~1:S11", "measurement_of_the~2:S11"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.rule);
    const std::vector<std::string> words = traceWords(test.traces);
    EXPECT_EQ(words, test.words);
    for (const std::string& word : words) EXPECT_LE(word.size(), 24u) << word;
  }
}

// The result is 0 when the name does not tell the count. Only the last extension is considered, so
// a.s2p.txt gives 0, and so does .sp, which has no digits.
TEST(CommandLine, PortCountComesFromTheExtensionOnly) {
  EXPECT_EQ(portCountFromFileName("antenna.s1p"), 1);
  EXPECT_EQ(portCountFromFileName("x/coupler.S12P"), 12);
  EXPECT_EQ(portCountFromFileName("filter.ts"), 0);
  EXPECT_EQ(portCountFromFileName("a.s2p.txt"), 0);
  EXPECT_EQ(portCountFromFileName("a.sp"), 0);
}

}  // namespace
}  // namespace zchart::touchstone
