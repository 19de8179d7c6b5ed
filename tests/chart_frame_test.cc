/*
 * Pins the bytes of the chart's frame and of its legend records, and tells which words may stand
 * in a legend. Two helpers run one writer each through plotBytes and return its text. The frame is
 * spelled out in full for resolution one; for other resolutions its size and an excerpt are
 * compared.
 */
#include "plot/chart_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/plot_bytes.h"

namespace zchart {
namespace {

std::string frame(std::int16_t resolution) {
  return plotBytes([&](BufferedOutput& out) { writeChartFrame(out, resolution); });
}

std::string legendRecord(std::int16_t entry, std::string_view word) {
  return plotBytes([&](BufferedOutput& out) { writeLegendRecord(out, entry, word); });
}

TEST(ChartFrame, IsExactAtResolutionOne) {
  // Keep a character that is no hex digit after each \x03, as the escape takes in every hex digit
  // that follows it.
  const std::string expected =
      "IN;SP1;PA;SR.02,.03;\r\n"
      "PU0,0;CI100;PU-100,0;PD100,0;\r\n"
      "PU50,0;CI50,1;PU66.7,0;CI33.3,1;PU33.3,0;CI66.7,1;PU;PU16.7,0;CI83.3,1;PU83.3,0;CI16.7,1;\r\n"
      "PU100,0;PD;AR0,100,-90,1;PU100,0;PD;AR0,-100,90,1;\r\n"
      "PU100,0;PD;AR0,20,-156,1;PU100,0;PD;AR0,-20,156,1;\r\n"
      "PU100,0;PD;AR0,50,-127,1;PU100,0;PD;AR0,-50,127,1;\r\n"
      "PU100,0;PD;AR0,200,-53,1;PU100,0;PD;AR0,-200,53,1;\r\n"
      "PU100,0;PD;AR0,500,-22.5,1;PU100,0;PD;AR0,-500,22.5,1;\r\n"
      "PU1,1;LB1\x03;PU-33,1;LB.5\x03;PU35,1;LB2\x03;PU-66,1;LB.2\x03;PU68,1;LB5\x03;"
      "PU-2,102;LB+1\x03;PU-2,-104;LB-1\x03;"
      "PU-69,81;LB+.5\x03;PU-69,-83;LB-.5\x03;"
      "PU-102,40;LB+.2\x03;PU-102,-40;LB-.2\x03;"
      "PU62,81;LB+2\x03;PU62,-82;LB-2\x03;"
      "PU94,38;LB+5\x03;PU94,-40;LB-5\x03;"
      "PU-104,-1;LB0\x03;PU104,-1;DI0,1;LB8\x03;DI1,0;\r\n";
  EXPECT_EQ(frame(1), expected);
  // The stored plot of the example, drawn at resolution one, opens with it.
  std::ifstream stored(ZCHART_FIXTURES_DIR "/example.plt", std::ios::binary);
  std::string opening(expected.size(), '\0');
  // A stored plot shorter than the frame fails here, before the comparison.
  ASSERT_TRUE(stored.read(opening.data(), static_cast<std::streamsize>(opening.size())));
  EXPECT_EQ(opening, expected);
}

TEST(ChartFrame, CarriesTheResolutionFifteenTimes) {
  // The sizes follow from the fifteen places: one digit gives 671 bytes, two characters (10 or -5)
  // 15 more, 686, and the six of -32768 add 75, 746.
  const struct {
    std::int16_t resolution;
    std::size_t size;
    const char* excerpt;
  } rows[] = {
      {10, 686, "PU50,0;CI50,10;PU66.7,0;CI33.3,10;"},
      {-5, 686, "CI50,-5;"},
      {-32768, 746, "AR0,-500,22.5,-32768;\r\n"},
      {0, 671, "PU100,0;PD;AR0,100,-90,0;"},
  };
  for (const auto& row : rows) {
    const std::string bytes = frame(row.resolution);
    EXPECT_EQ(bytes.size(), row.size) << row.resolution;
    EXPECT_NE(bytes.find(row.excerpt), std::string::npos) << row.resolution;
    // The line with the full circle and the diameter carries no resolution, so it is the same in
    // each row.
    EXPECT_NE(bytes.find("\r\nPU0,0;CI100;PU-100,0;PD100,0;\r\n"), std::string::npos);
  }
}

TEST(LegendRecords, StandInTwoColumnsOfFourRows) {
  // Entries 1 to 4 stand at x -100 and 5 to 8 at x 0, each 10 below the one before, from -110
  // down: entry 6 is second in its column, at 0,-120. The words with % must come out unchanged,
  // which they would not as a printf format.
  const struct {
    std::int16_t entry;
    const char* word;
    const char* record;
  } rows[] = {
      {1, "-------", "PU-100,-110;SP1;ER2,2;LB    -------\x03;\r\n"},
      {3, "Abcde", "PU-100,-130;SP3;ER2,2;LB    Abcde\x03;\r\n"},
      {4, "Fghij", "PU-100,-140;SP4;ER2,2;LB    Fghij\x03;\r\n"},
      {5, "-------", "PU0,-110;SP5;ER2,2;LB    -------\x03;\r\n"},
      {8, "-------", "PU0,-140;SP8;ER2,2;LB    -------\x03;\r\n"},
      {1, "50%", "PU-100,-110;SP1;ER2,2;LB    50%\x03;\r\n"},
      {6, "%d%s", "PU0,-120;SP6;ER2,2;LB    %d%s\x03;\r\n"},
      {2, "", "PU-100,-120;SP2;ER2,2;LB    \x03;\r\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(legendRecord(row.entry, row.word), row.record);
  const std::string word79(79, 'w');
  // Without its word a record has 32 bytes in the left column and 29 in the right, as PU0 is three
  // characters shorter than PU-100.
  EXPECT_EQ(legendRecord(4, word79).size(), 30u + 79u + 2u);
  EXPECT_EQ(legendRecord(7, word79).size(), 27u + 79u + 2u);
}

TEST(LegendRecords, CarryOnlyWordsThatCannotEndTheirLabel) {
  // A \x03 ends the label, so the PD0,0; behind it in the fourth row would be drawn as a command.
  // ESC (\x1b) is refused as well, while \x01 and bytes from 0x7f up pass.
  const struct {
    const char* word;
    bool plottable;
  } rows[] = {
      {"Abcde", true},
      {"", true},
      {"\x01\x7f\x80\xff", true},
      {"ab\x03PD0,0;", false},
      {"\x03", false},
      {"a\x1b.Y", false},
  };
  for (const auto& row : rows) EXPECT_EQ(isPlottableLegendWord(row.word), row.plottable) << row.word;
}

}  // namespace
}  // namespace zchart
