#include "touchstone/conversion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_streams.h"
#include "touchstone/command_line.h"
#include "touchstone/data_file_writer.h"

namespace zchart::touchstone {
namespace {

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

DataFile parseDataFile(const std::string& text) {
  std::istringstream in(text);
  DataFile file;
  in >> file.referenceImpedance;
  for (int pen = 1; pen <= 8; ++pen) {
    int number = 0;
    std::string word;
    in >> number >> word;
    EXPECT_EQ(number, pen);
    file.words.push_back(word);
  }
  DataFile::Point point{};
  while (in >> point.r >> point.x >> point.pen) file.points.push_back(point);
  return file;
}

struct ConversionRun {
  ConversionReport report;
  bool sinkOpened = false;
  std::string output;
};

ConversionRun convert(const std::string& text, ConversionSettings settings,
            const std::string& secondReading = "") {
  ConversionRun run;
  zchart::MemorySink sink(run.output);
  int readings = 0;
  const SourceOpener openSource = [&]() -> std::unique_ptr<ByteSource> {
    ++readings;
    return std::make_unique<zchart::MemorySource>(readings > 1 && !secondReading.empty() ? secondReading : text);
  };
  const SinkOpener openSink = [&]() -> ByteSink* {
    run.sinkOpened = true;
    return &sink;
  };
  if (settings.portCountFromName == 0) settings.portCountFromName = 1;
  run.report = convertTouchstone(openSource, openSink, settings);
  return run;
}

std::vector<int> pensOf(const DataFile& file) {
  std::vector<int> pens;
  for (const auto& point : file.points) pens.push_back(point.pen);
  return pens;
}

const std::string kNineGigahertz =
    "# GHz S RI\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n8 0 0\n9 0 0\n";

TEST(Conversion, EqualBandsSplitTheSweepIntoEightPens) {
  const ConversionRun run = convert(kNineGigahertz, {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.referenceImpedance, 50.0);
  EXPECT_EQ(file.words, (std::vector<std::string>{"1.0-2.0GHz", "2.0-3.0GHz", "3.0-4.0GHz", "4.0-5.0GHz",
                                                  "5.0-6.0GHz", "6.0-7.0GHz", "7.0-8.0GHz", "8.0-9.0GHz"}));
  EXPECT_EQ(pensOf(file), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8}));
}

TEST(Conversion, FewFrequenciesUseFewBandsAndOneFrequencyOne) {
  const DataFile three = parseDataFile(convert("# MHz RI\n100 0 0\n150 0 0\n400 0 0\n", {}).output);
  EXPECT_EQ(three.words, (std::vector<std::string>{"100-200MHz", "200-300MHz", "300-400MHz", "-", "-",
                                                   "-", "-", "-"}));
  EXPECT_EQ(pensOf(three), (std::vector<int>{1, 1, 3}));
  const DataFile one = parseDataFile(convert("# MHz RI\n2450.5 0 0\n", {}).output);
  EXPECT_EQ(one.words[0], "2.4505GHz");
  EXPECT_EQ(pensOf(one), (std::vector<int>{1}));
}

TEST(Conversion, LegendWordsStayShortForAwkwardSweeps) {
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

TEST(Conversion, GivenEdgesMakeOpenEndedBands) {
  ConversionSettings settings;
  std::string error;
  settings.bandEdgesHz = parseBandEdges("2.4GHz,2450MHz,2.5e9", error);
  ASSERT_TRUE(settings.bandEdgesHz) << error;
  const ConversionRun run = convert("# GHz RI\n2.3 0 0\n2.4 0 0\n2.45 0 0\n2.49 0 0\n2.5 0 0\n2.6 0 0\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.words, (std::vector<std::string>{"<2.40GHz", "2.40-2.45GHz", "2.45-2.50GHz", ">=2.50GHz",
                                                  "-", "-", "-", "-"}));
  EXPECT_EQ(pensOf(file), (std::vector<int>{1, 2, 3, 3, 4, 4}));
}

TEST(Conversion, MatchColoursByReturnLoss) {
  ConversionSettings settings;
  settings.matchThresholdDb = 10.0;
  // |S| = 0.1 is 20 dB, 0.5 is 6 dB, 0.316227766 just under 10 dB.
  const ConversionRun run = convert("# RI\n1 0.1 0\n2 0.5 0\n3 0.3162 0\n4 0.3163 0\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.words[2], "RL>=10dB");
  EXPECT_EQ(file.words[1], "RL<10dB");
  EXPECT_EQ(pensOf(file), (std::vector<int>{3, 2, 3, 2}));
}

TEST(Conversion, WritesThePortImpedanceAgainstTheChosenZ0) {
  ConversionSettings settings;
  settings.chartReference = 75.0;
  const ConversionRun run = convert("# RI R 50\n1 0.3 0.1\n2 -0.999999 0.000001\n", settings);
  const DataFile file = parseDataFile(run.output);
  EXPECT_EQ(file.referenceImpedance, 75.0);
  ASSERT_EQ(file.points.size(), 2u);
  // 50·(1.3 + 0.1j)/(0.7 − 0.1j) = 90 + 20j, and the near short
  // 50·(1 + j)·1e-6/(1.999999 − 1e-6·j) multiplied out by the conjugate.
  EXPECT_NEAR(file.points[0].r, 90.0, 1e-12);
  EXPECT_NEAR(file.points[0].x, 20.0, 1e-12);
  const double denominator = 1.999999 * 1.999999 + 1e-12;
  // 1 + S holds the rounding of -0.999999 magnified 1e6 times: 1e-9 relative.
  EXPECT_NEAR(file.points[1].r, 5e-5 * 1.999998 / denominator, 2.5e-14);
  EXPECT_NEAR(file.points[1].x, 5e-5 * 2.0 / denominator, 2.5e-14);
}

TEST(DataFileWriter, NumbersReadBackExactlyInPlainDecimal) {
  const std::vector<double> values{0.1 + 0.2, -0.0, 1e-300, 4.9406564584124654e-324, 123456789.123456789,
                                   -6282.556988647112, 3.4e38, 1.7976931348623157e308};
  std::string written;
  zchart::MemorySink sink(written);
  DataFileWriter writer(sink);
  for (const double value : values) writer.writePoint({value, -value}, 1);
  ASSERT_TRUE(writer.close());
  std::istringstream lines(written);
  for (const double value : values) {
    std::string real, imaginary;
    int pen = 0;
    lines >> real >> imaginary >> pen;
    for (const auto& [text, expected] : {std::pair{real, value}, std::pair{imaginary, -value}}) {
      EXPECT_EQ(text.find_first_not_of("0123456789.-+e"), std::string::npos) << text;
      double readBack = 0.0;
      std::from_chars(text.data(), text.data() + text.size(), readBack);
      EXPECT_EQ(readBack, expected) << text;
    }
    EXPECT_EQ(pen, 1);
  }
}

TEST(DataFileWriter, OnlyValuesZchartCanPlaceArePlottable) {
  EXPECT_TRUE(isPlottable(50.0, {1e38, -1e38}));
  EXPECT_FALSE(isPlottable(50.0, {1e39, 0.0}));     // infinite in single precision
  EXPECT_FALSE(isPlottable(1e-30, {1e10, 0.0}));    // the normalised value overflows
  EXPECT_FALSE(isPlottable(50.0, {-50.0, 0.0}));    // −Z0 has no reflection coefficient
  EXPECT_TRUE(isPlottable(50.0, {-50.0, 1e-3}));
}

TEST(Conversion, OpenCircuitsAreLeftOutAndActivePointsNoted) {
  const ConversionRun run = convert("# MHz RI\n1 1 0\n2 0.5 0\n3 1.5 0\n4 1 0\n5 2 0\n", {});
  ASSERT_EQ(run.report.outcome, ConversionReport::Outcome::Converted);
  EXPECT_EQ(parseDataFile(run.output).points.size(), 3u);
  EXPECT_EQ(run.report.leftOutCount, 2u);
  EXPECT_EQ(run.report.leftOut[0].frequencyHz, 1e6);
  EXPECT_EQ(run.report.leftOut[1].frequencyHz, 4e6);
  EXPECT_EQ(run.report.leftOut[0].reason, LeftOutFrequency::Reason::OpenCircuit);
  ASSERT_TRUE(run.report.firstActiveHz);
  EXPECT_EQ(*run.report.firstActiveHz, 3e6);
  EXPECT_EQ(run.report.firstActiveMagnitude, 1.5);
  EXPECT_EQ(run.report.activeCount, 2u);
}

TEST(Conversion, AFaultyFileWithDefaultBandsWritesNothing) {
  const ConversionRun run = convert("# RI\n1 0 0\n2 0 0\n3 0,5 0\n", {});
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputFaulty);
  ASSERT_TRUE(run.report.problem);
  EXPECT_EQ(run.report.problem->position, (SourcePosition{4, 3}));
  EXPECT_FALSE(run.sinkOpened);
}

TEST(Conversion, AFaultyFileReadOnceKeepsTheRecordsBeforeTheFault) {
  ConversionSettings settings;
  settings.matchThresholdDb = 10.0;
  const ConversionRun run = convert("# RI\n1 0 0\n2 0 0\n3 0,5 0\n", settings);
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputFaulty);
  EXPECT_EQ(run.report.pointsWritten, 2u);
  EXPECT_EQ(parseDataFile(run.output).points.size(), 2u);
  EXPECT_EQ(run.output.back(), '\n');
}

TEST(Conversion, PortBeyondTheFileIsRefused) {
  ConversionSettings settings;
  settings.port = 3;
  settings.portCountFromName = 2;
  const ConversionRun run = convert("# RI\n1 0 0 0 0 0 0 0 0\n", settings);
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::PortOutOfRange);
  EXPECT_EQ(run.report.portCount, 2);
  EXPECT_FALSE(run.sinkOpened);
}

TEST(Conversion, TheLastPortUsesItsOwnReference) {
  ConversionSettings settings;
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

TEST(Conversion, AFileThatChangesBetweenReadingsIsReported) {
  const ConversionRun run = convert(kNineGigahertz, {}, "# GHz S RI\n1 0 0\n2 0 0\n");
  EXPECT_EQ(run.report.outcome, ConversionReport::Outcome::InputChanged);
}

TEST(CommandLine, ReadsOptionsAndThePortCountOfTheName) {
  const std::vector<std::string_view> arguments{"--port", "2", "-o", "out.dat", "--z0=75",
                                                "--match", "9.5", "dir.s3p/antenna.S4P"};
  const CommandLineOutcome parsed = parseCommandLine(arguments);
  ASSERT_TRUE(parsed.commandLine) << parsed.error;
  EXPECT_EQ(parsed.commandLine->settings.port, 2);
  EXPECT_EQ(parsed.commandLine->outputPath, "out.dat");
  EXPECT_EQ(parsed.commandLine->settings.chartReference, 75.0);
  EXPECT_EQ(parsed.commandLine->settings.matchThresholdDb, 9.5);
  EXPECT_EQ(parsed.commandLine->settings.portCountFromName, 4);
  EXPECT_FALSE(needsTwoPasses(parsed.commandLine->settings));
}

TEST(CommandLine, RefusesWhatCannotWork) {
  const std::vector<std::vector<std::string_view>> wrong{
      {},
      {"a.s1p", "b.s1p"},
      {"--port", "0", "a.s1p"},
      {"--z0", "-50", "a.s1p"},
      {"--bands", "2.5GHz,2.4GHz", "a.s1p"},
      {"--bands", "1,2,3,4,5,6,7,8", "a.s1p"},
      {"--bands", "2.4GHz", "--match", "10", "a.s1p"},
      {"--match", "a.s1p"},
      {"--unknown", "a.s1p"}};
  for (const auto& arguments : wrong) {
    const CommandLineOutcome parsed = parseCommandLine(arguments);
    EXPECT_FALSE(parsed.commandLine) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(CommandLine, PortCountComesFromTheExtensionOnly) {
  EXPECT_EQ(portCountFromFileName("antenna.s1p"), 1);
  EXPECT_EQ(portCountFromFileName("x/coupler.S12P"), 12);
  EXPECT_EQ(portCountFromFileName("filter.ts"), 0);
  EXPECT_EQ(portCountFromFileName("a.s2p.txt"), 0);
  EXPECT_EQ(portCountFromFileName("a.sp"), 0);
}

}  // namespace
}  // namespace zchart::touchstone
