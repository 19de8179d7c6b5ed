/*
 * Writes the fixed plotter commands around the data: the empty chart first, then legend records
 * below it. The frame is constant text cut wherever the chord resolution belongs, and one helper
 * joins the pieces with that number between them. Everything is appended to the caller's
 * BufferedOutput, so the order of calls is the order in the plot.
 */
#include "plot/chart_frame.h"

#include <span>

namespace zchart {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Ends the text of an LB command. The scale labels below spell the same byte as \x03, so the two
// must change together.
constexpr char kLabelTerminator = 0x03;
constexpr char kEscape = 0x1B;

// Each line of the frame as the pieces that stand between its resolutions.
using FrameLine = std::span<const std::string_view>;

constexpr std::string_view kPreamble[] = {"IN;SP1;PA;SR.02,.03;"};
constexpr std::string_view kOuterCircleAndRealAxis[] = {"PU0,0;CI100;PU-100,0;PD100,0;"};
// r = 1, 2, 0.5, 0.2, 5.
constexpr std::string_view kResistanceCircles[] = {
    "PU50,0;CI50,", ";PU66.7,0;CI33.3,", ";PU33.3,0;CI66.7,", ";PU;PU16.7,0;CI83.3,",
    ";PU83.3,0;CI16.7,", ";"};
// x = ±1, ±5, ±2, ±0.5, ±0.2.
constexpr std::string_view kReactanceArcs[][3] = {
    {"PU100,0;PD;AR0,100,-90,", ";PU100,0;PD;AR0,-100,90,", ";"},
    {"PU100,0;PD;AR0,20,-156,", ";PU100,0;PD;AR0,-20,156,", ";"},
    {"PU100,0;PD;AR0,50,-127,", ";PU100,0;PD;AR0,-50,127,", ";"},
    {"PU100,0;PD;AR0,200,-53,", ";PU100,0;PD;AR0,-200,53,", ";"},
    {"PU100,0;PD;AR0,500,-22.5,", ";PU100,0;PD;AR0,-500,22.5,", ";"},
};
// Resistances, then x = ±1, ±0.5, ±0.2, ±2, ±5, then both ends of the real
// axis; the 8 for infinity runs upward.
constexpr std::string_view kScaleLabels[] = {
    "PU1,1;LB1\x03;PU-33,1;LB.5\x03;PU35,1;LB2\x03;PU-66,1;LB.2\x03;PU68,1;LB5\x03;"
    "PU-2,102;LB+1\x03;PU-2,-104;LB-1\x03;"
    "PU-69,81;LB+.5\x03;PU-69,-83;LB-.5\x03;"
    "PU-102,40;LB+.2\x03;PU-102,-40;LB-.2\x03;"
    "PU62,81;LB+2\x03;PU62,-82;LB-2\x03;"
    "PU94,38;LB+5\x03;PU94,-40;LB-5\x03;"
    "PU-104,-1;LB0\x03;PU104,-1;DI0,1;LB8\x03;DI1,0;"};

// Writes n pieces with n − 1 resolutions between them; a single piece goes out unchanged. With
// resolution 5 the first reactance line becomes PU100,0;PD;AR0,100,-90,5;PU100,0;PD;AR0,-100,90,5;
// and CR LF.
void writeFrameLine(BufferedOutput& plotFile, FrameLine pieces, std::int16_t resolution) {
  bool first = true;
  for (const std::string_view piece : pieces) {
    if (!first) plotFile.writeInteger(resolution);
    plotFile.write(piece);
    first = false;
  }
  plotFile.write(kLineEnd);
}

}  // namespace

void writeChartFrame(BufferedOutput& plotFile, std::int16_t resolution) {
  writeFrameLine(plotFile, kPreamble, resolution);
  writeFrameLine(plotFile, kOuterCircleAndRealAxis, resolution);
  writeFrameLine(plotFile, kResistanceCircles, resolution);
  for (const auto& arcs : kReactanceArcs) writeFrameLine(plotFile, arcs, resolution);
  writeFrameLine(plotFile, kScaleLabels, resolution);
}

bool isPlottableLegendWord(std::string_view word) {
  return word.find(kLabelTerminator) == std::string_view::npos &&
         word.find(kEscape) == std::string_view::npos;
}

void writeLegendRecord(BufferedOutput& plotFile, std::int16_t entryNumber,
                       std::string_view legendWord) {
  // Both columns share their rows: entries 1 to 4 give −100 − 10n and entries 5 to 8 give −60 −
  // 10n, each running from −110 to −140.
  const bool leftColumn = entryNumber <= 4;
  plotFile.write(leftColumn ? "PU-100," : "PU0,");
  plotFile.writeInteger((leftColumn ? -100 : -60) - 10 * entryNumber);
  plotFile.write(";SP");
  plotFile.writeInteger(entryNumber);
  plotFile.write(";ER2,2;LB    ");
  plotFile.write(legendWord);
  // The terminator is a lone char with no null after it, so the view needs its length of 1.
  plotFile.write(std::string_view(&kLabelTerminator, 1));
  plotFile.write(";");
  plotFile.write(kLineEnd);
}

}  // namespace zchart
