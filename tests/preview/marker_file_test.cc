/*
 * Checks parseMarkerFile from both sides: text that must be accepted and text that must be
 * refused. The first test builds readouts with the touchstone code, turns them into a table and
 * parses it back, so writer and reader are held to the same format. The second feeds in
 * handwritten text with awkward whitespace. The parameterised suite then passes malformed files,
 * mostly built from the shared header and row by the helpers, and checks the line number and part
 * of the message of each error.
 */
#include "preview/marker_file.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <variant>
#include <vector>

#include "touchstone/marker_table.h"

namespace zchart::preview {
namespace {

constexpr std::string_view kHeader =
    "# zchart markers against Z0 = 50 ohm\n"
    "marker  trace  pen  frequency/Hz  R/ohm  X/ohm  |G|  angle/deg  VSWR  RL/dB  Ls/H  Cs/F  re(G)  im(G)\n";
constexpr std::string_view kRow = "M1 a:S11 2 2.4e9 25 -5 0.35 -170 2.1 9.1 - 1e-12 -0.33 -0.05\n";

// What zchart-touchstone writes, zchart-svg reads back to the last bit,
// whatever the values: open circuits, exact matches, tiny reactances.
TEST(MarkerFile, ReadsBackEveryValueThatZchartTouchstoneWrites) {
  using touchstone::MarkerSample;
  const std::vector<MarkerSample> samples = {
      {2.4e9, {0.1, -0.7}, {50, 0}},        // capacitive, against its own Z0
      {2.45e9, {1, 0}, {50, 0}},            // an open circuit
      {0, {0, 0}, {50, 0}},                 // a match at 0 Hz
      {1e6, {0.3, 1e-17}, {75, 3}},         // another, complex reference
      {5e9, {-0.999999, 0.001}, {50, 0}}};  // nearly a short
  std::vector<touchstone::MarkerReadout> rows;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The chart reference stays at 50 for every sample, even the one measured against 75+3j, so
    // that row also covers a sample whose own reference differs from the chart's.
    rows.push_back(touchstone::readoutOf(samples[i], 50));
    rows.back().marker = static_cast<int>(i % 8) + 1;
    rows.back().trace = i % 2 ? "amp~2:S22" : "ant&co:S11";
    // Five samples give pens 2 to 6. The reader takes only pens 1 to 8, so an eighth sample would
    // get pen 9 and the file would be refused; the marker number wraps by itself.
    rows.back().pen = static_cast<int>(i) + 2;
  }
  const auto parsed = parseMarkerFile(touchstone::markerTableFile(rows, 50));
  // The streamed std::get runs only when the assertion fails, when the variant holds the error; on
  // success it would throw.
  ASSERT_TRUE(std::holds_alternative<MarkerFile>(parsed)) << std::get<MarkerFileError>(parsed).message;
  const MarkerFile& file = std::get<MarkerFile>(parsed);
  EXPECT_EQ(file.chartReference, 50);
  // Must be an ASSERT, because the loop below indexes file.rows by the written count.
  ASSERT_EQ(file.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MarkerRow& read = file.rows[i];
    const touchstone::MarkerReadout& written = rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(read.number, written.marker);
    EXPECT_EQ(read.trace, written.trace);
    EXPECT_EQ(read.pen, written.pen);
    // EXPECT_EQ compares doubles exactly, with no tolerance, so a table written with too few
    // digits fails here. Equal infinities pass, but a NaN would not equal itself.
    EXPECT_EQ(read.frequencyHz, written.frequencyHz);
    EXPECT_EQ(read.resistance, written.impedance.real());
    EXPECT_EQ(read.reactance, written.impedance.imag());
    EXPECT_EQ(read.magnitude, written.magnitude);
    EXPECT_EQ(read.angleDegrees, written.angleDegrees);
    EXPECT_EQ(read.vswr, written.vswr);
    EXPECT_EQ(read.returnLossDb, written.returnLossDb);
    EXPECT_EQ(read.seriesInductance, written.seriesInductance);
    EXPECT_EQ(read.seriesCapacitance, written.seriesCapacitance);
    EXPECT_EQ(read.reflectionReal, written.reflection.real());
    EXPECT_EQ(read.reflectionImaginary, written.reflection.imag());
  }
}

TEST(MarkerFile, TakesBlankLinesCommentsTabsAndCarriageReturns) {
  // The header already ends its line, so the leading "\r\n" forms a line holding only a carriage
  // return. The row mixes tabs with spaces and has inf for VSWR and RL/dB, which are accepted
  // there.
  const std::string text = std::string(kHeader) + "\r\n# a note\nM1\ta:S11\t2 2.4e9 25 -5 0.35 -170 inf inf - 1e-12 -0.33 -0.05\r\n";
  const auto parsed = parseMarkerFile(text);
  ASSERT_TRUE(std::holds_alternative<MarkerFile>(parsed)) << std::get<MarkerFileError>(parsed).message;
  // The last column is the one to check: the carriage return directly follows -0.05 and must not
  // become part of the number.
  EXPECT_EQ(std::get<MarkerFile>(parsed).rows.at(0).reflectionImaginary, -0.05);
}

// One malformed file and the error it must give. The text is an owned string because the helpers
// build it at run time, while name and message point to literals. Lines count from 1, and message
// need only be a substring of the real one.
struct Refusal {
  const char* name;
  std::string text;
  std::uint64_t line;
  const char* message;
};

class MarkerFileRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(MarkerFileRefusal, NamesTheLineAndWhatWasExpected) {
  const auto parsed = parseMarkerFile(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<MarkerFileError>(parsed));
  const auto& error = std::get<MarkerFileError>(parsed);
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

std::string withRow(std::string_view row) { return std::string(kHeader) + std::string(row); }

std::string rows(std::size_t count) {
  std::string text(kHeader);
  for (std::size_t i = 0; i < count; ++i) text += kRow;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerFileRefusal,
    testing::Values(
        Refusal{"empty", "", 1, "found an empty file"},
        Refusal{"a data file", "50\n1 Z0=50ohm\n", 1, "the first line of a marker file"},
        Refusal{"no Z0", "# zchart markers against Z0 = -5 ohm\n", 1, "the first line"},
        Refusal{"no column names", "# zchart markers against Z0 = 50 ohm\n", 1, "the column names"},
        Refusal{"other columns", "# zchart markers against Z0 = 50 ohm\nmarker trace pen\n", 2, "the column names"},
        Refusal{"a short row", withRow("M1 a:S11 2 2.4e9\n"), 3, "expected 14 columns, found 4"},
        Refusal{"marker 9", withRow("M9 a:S11 2 2.4e9 25 -5 0.35 -170 2.1 9.1 - - -0.33 -0.05\n"), 3,
                "a marker M1 to M8, found \"M9\""},
        Refusal{"pen 9", withRow("M1 a:S11 9 2.4e9 25 -5 0.35 -170 2.1 9.1 - - -0.33 -0.05\n"), 3, "a pen 1 to 8"},
        Refusal{"not a number", withRow("M1 a:S11 2 2.4e9 25 x 0.35 -170 2.1 9.1 - - -0.33 -0.05\n"), 3,
                "a number for X/ohm, found \"x\""},
        Refusal{"nan", withRow("M1 a:S11 2 nan 25 -5 0.35 -170 2.1 9.1 - - -0.33 -0.05\n"), 3,
                "a number for frequency/Hz"},
        Refusal{"a negative inductance", withRow("M1 a:S11 2 2.4e9 25 -5 0.35 -170 2.1 9.1 -1 - -0.33 -0.05\n"),
                3, "a positive number or - for Ls/H"},
        Refusal{"far outside the chart", withRow("M1 a:S11 2 2.4e9 25 -5 0.35 -170 2.1 9.1 - - 1e300 -0.05\n"), 3,
                "within +-100 for re(G)"},
        Refusal{"an infinite coefficient", withRow("M1 a:S11 2 2.4e9 25 -5 0.35 -170 2.1 9.1 - - -0.3 inf\n"), 3,
                "within +-100 for im(G)"},
        Refusal{"57 rows", rows(57), 59, "at most 56 rows"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores here, so "marker 9" becomes
      // "marker_9". Names must still differ after this replacement. The cast matters because
      // std::isalnum is undefined for negative char values.
      for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace zchart::preview
