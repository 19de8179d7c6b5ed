// The HP-GL reader: what each command draws, the plotter state it keeps,
// the separators and numbers it accepts, where and why it stops on text
// that is no HP-GL, and block-split input.
#include "preview/hpgl_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "recording_visitor.h"
#include "preview/plot_input.h"
#include "preview/svg_conversion.h"
#include "support/line_end_cases.h"
#include "support/memory_streams.h"

namespace {

using namespace std::literals;
using zchart::MemorySource;
using zchart::preview::describe;
using zchart::preview::HpglReader;
using zchart::preview::ReadReport;
using zchart::preview::RecordingVisitor;
using Events = std::vector<std::string>;

struct Read {
  Events events;
  ReadReport report;
  std::vector<RecordingVisitor::Line> lines;
};

Read readPlot(std::string_view plot, std::size_t chunkSize = 64 * 1024, bool failAtEnd = false) {
  MemorySource source(plot, chunkSize, failAtEnd);
  HpglReader reader(source);
  RecordingVisitor visitor;
  Read read;
  read.report = reader.read(visitor);
  read.events = visitor.events;
  read.lines = visitor.lines;
  return read;
}

Events eventsOf(std::string_view plot) { return readPlot(plot).events; }

// "line:column: expected ..., found ..." or "" when the plot was read whole.
std::string errorOf(const Read& read) {
  return read.report.syntaxError ? describe(*read.report.syntaxError) : "";
}

// What a plot draws up to where its reading stops, and why it stops.
struct SyntaxCase {
  std::string_view plot;
  Events drawn;
  std::string error;
};

const SyntaxCase kSyntaxCases[] = {
    // Parameters separated by commas, blanks or both, or by a sign alone.
    {"PD1,2 3 , 4\t5,\t6;", {"1: 0 0 -> 1 2", "1: 1 2 -> 3 4", "1: 3 4 -> 5 6"}, ""},
    {"PA10-20PD+5-5", {"1: 10 -20 -> 5 -5"}, ""},
    {"SP2 PU 1 1 PD 2 2 ; PU", {"2: 1 1 -> 2 2"}, ""},
    {"sp2pu1,1pd2,2PU", {"2: 1 1 -> 2 2"}, ""},
    // Signs and fractions; leading zeros; a point with no digits after it.
    {"PU.5,-.5;PD5.,+7", {"1: 0.5 -0.5 -> 5 7"}, ""},
    {"PU0000012.2500000000000000001,0;PD1.5.5", {"1: 12.25 0 -> 1.5 0.5"}, ""},
    // Nine digits and more, whole or not, around the largest number.
    {"PU999999999,-0000000012;PD+1000000000.5,-999999999.", {"1: 999999999 -12 -> 1000000000 -999999999"}, ""},
    // Pairs of whole numbers after a sign or a comma, read as one; and where
    // the second of them is not one such.
    {"PD1-2+3,-4,5;PU6,-7-8,9 ER-1,+1",
     {"1: 0 0 -> 1 -2", "1: 1 -2 -> 3 -4", "1: -8 9 -> -9 9", "1: -9 9 -> -9 10", "1: -9 10 -> -8 10",
      "1: -8 10 -> -8 9"},
     ""},
    {"PD1,2.5,3 4;PD5,1234567890;", {"1: 0 0 -> 1 2.5", "1: 1 2.5 -> 3 4", "1: 3 4 -> 5 1000000000"}, ""},
    {"PD1,-;", {"1: 0 0 -> 0 0"}, "1:6: expected a digit, found \";\""},
    // No final ';'; line ends anywhere between commands and parameters.
    {"PD1,1", {"1: 0 0 -> 1 1"}, ""},
    {"PD1,\r\n1\r\nPD2,2\n\rPD3,3\r", {"1: 0 0 -> 1 1", "1: 1 1 -> 2 2", "1: 2 2 -> 3 3"}, ""},
    // NUL, blank and ';' fill; device control sequences.
    {"\0\0;; \t\r\nPD1,1;\0\0PD2,2\0"sv, {"1: 0 0 -> 1 1", "1: 1 1 -> 2 2"}, ""},
    {"\x1B.I81;;17:\x1B.N;19:\x1B.@:\x1B.Y\x1B.(PD1,1;\x1B.Z", {"1: 0 0 -> 1 1"}, ""},
    // Parameters beyond those a command takes are read and dropped.
    {"SP2,7;CI5,90,1;ER1,1,9,9;", {"2: 5 0 -> 0 5", "2: 0 5 -> -5 0", "2: -5 0 -> 0 -5", "2: 0 -5 -> 5 0",
                                  "2: 0 0 -> 1 0", "2: 1 0 -> 1 1", "2: 1 1 -> 0 1", "2: 0 1 -> 0 0"}, ""},
    {"DT#,1;LBa#PD;", {"1: label 'a' at 0 0 dir 1 0 size 74.8 107.6 chars 1", "1: 112.2 0 -> 112.2 0"}, ""},

    // What is no parameter, where a parameter or the list's end must be.
    {"SP1;PA10,x;PD5,5", {}, "1:10: expected a number, found \"x\""},
    {"PD1,1;PA1e;", {"1: 0 0 -> 1 1"}, "1:10: expected ',' or ';', found \"e\""},
    {"PA1 2 x;", {}, "1:7: expected ',' or ';', found \"x\""},
    {"PA1 2\r\nx;", {}, "2:1: expected a command, found \"x\""},
    {"PA\n.", {}, "2:2: expected a digit, found the end of the plot"},
    {"SP#1;PD1,1", {}, "1:3: expected a number or ';', found \"#1\""},
    {"PA,10;", {}, "1:3: expected a number or ';', found \",10\""},
    {"PA10,,20;", {}, "1:6: expected a number, found \",20\""},
    {"PA10,;", {}, "1:6: expected a number, found \";\""},
    {"PD1,1;PA10,", {"1: 0 0 -> 1 1"}, "1:12: expected a number, found the end of the plot"},
    // Numbers cut off: a sign or a point without digits.
    {"PA-;", {}, "1:4: expected a digit, found \";\""},
    {"PA.,1", {}, "1:4: expected a digit, found \",1\""},
    {"PD5,-", {"1: 0 0 -> 0 0"}, "1:6: expected a digit, found the end of the plot"},
    // Bytes that cannot start a command, on the line and column they are on.
    {"PD1,1;\r\nPD2,2\r\n  #", {"1: 0 0 -> 1 1", "1: 1 1 -> 2 2"}, "3:3: expected a command, found \"#\""},
    {"PD1,1\rPD2,2\r\r#", {"1: 0 0 -> 1 1", "1: 1 1 -> 2 2"}, "4:1: expected a command, found \"#\""},
    {"PD1,1\n\n\xFF!9 7PD2,2", {"1: 0 0 -> 1 1"}, "3:1: expected a command, found \"\\xFF!9\""},
    {"P1;", {}, "1:1: expected a command, found \"P1\""},
    {"PD1,1,", {"1: 0 0 -> 1 1"}, "1:7: expected a number, found the end of the plot"},
    {"\x1B" "E;PD1,1", {}, "1:2: expected '.' after ESC, found \"E\""},
    // Columns count bytes; a label's line ends are line ends too.
    {"LB\xC3\xA8\x03#", {"1: label '\xC3\x83\xC2\xA8' at 0 0 dir 1 0 size 74.8 107.6 chars 2"},
     "1:6: expected a command, found \"#\""},
    {"LBa\nb\x03%", {"1: label 'a' at 0 0 dir 1 0 size 74.8 107.6 chars 1",
                     "1: label 'b' at 112.2 -215.2 dir 1 0 size 74.8 107.6 chars 1"},
     "2:3: expected a command, found \"%\""},
    // The found text: up to a separator, at most 16 bytes, escaped.
    {"PA1,xxxxxxxxxxxxxxxxxxxxxxxxx;", {}, "1:5: expected a number, found \"xxxxxxxxxxxxxxxx\""},
    {"PA1,\"a\\\x7F\"", {}, "1:5: expected a number, found \"\\\"a\\\\\""},
    {"PA1,\x01\xC3\xA9", {}, "1:5: expected a number, found \"\\x01\\xC3\\xA9\""},
};

TEST(HpglReader, SeparatorsNumbersAndWhereTheReadingStops) {
  for (const SyntaxCase& row : kSyntaxCases) {
    // Cut into blocks of 1 and 2 bytes too: the look-ahead and the
    // positions must not depend on where a block ends.
    for (const std::size_t chunk : {std::size_t{64 * 1024}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(row.plot)) << " in blocks of " << chunk);
      const Read read = readPlot(row.plot, chunk);
      EXPECT_EQ(read.events, row.drawn);
      EXPECT_EQ(errorOf(read), row.error);
      EXPECT_FALSE(read.report.readFailed);
    }
  }
}

TEST(HpglReader, SyntaxErrorHoldsItsPartsAsValues) {
  const Read read = readPlot("PD1,1;\r\nPA10,x;");
  ASSERT_TRUE(read.report.syntaxError);
  const auto& error = *read.report.syntaxError;
  EXPECT_EQ(error.position.line, 2u);
  EXPECT_EQ(error.position.column, 6u);
  EXPECT_EQ(error.position.offset, 13u);
  EXPECT_EQ(error.expected, "a number");
  EXPECT_EQ(error.found, "x");
  EXPECT_FALSE(read.report.complete());
}

TEST(HpglReader, EndOfAFailingSourceIsAReadFailureNotASyntaxError) {
  const Read read = readPlot("PD1,1;PA10,", 64 * 1024, true);
  EXPECT_TRUE(read.report.readFailed);
  EXPECT_FALSE(read.report.syntaxError);
  EXPECT_EQ(read.events, (Events{"1: 0 0 -> 1 1"}));
}

TEST(HpglReader, PenDownDrawsFromWhereThePenIs) {
  EXPECT_EQ(eventsOf("IN;SP1;PU10,20;PD30,20,30,40;PU50,50;"),
            (Events{"1: 10 20 -> 30 20", "1: 30 20 -> 30 40"}));
}

TEST(HpglReader, PenUpOnlyMoves) { EXPECT_EQ(eventsOf("SP1;PU10,20,30,40;PA50,60;"), Events{}); }

TEST(HpglReader, RelativeAndAbsoluteCoordinates) {
  EXPECT_EQ(eventsOf("SP2;PU10,10;PR;PD5,0,0,5;PA;PD0,0;"),
            (Events{"2: 10 10 -> 15 10", "2: 15 10 -> 15 15", "2: 15 15 -> 0 0"}));
  EXPECT_EQ(eventsOf("SP2;PR10,10;PD-3,-4;"), (Events{"2: 10 10 -> 7 6"}));
}

TEST(HpglReader, AnXWithoutItsYIsDropped) {
  const Read read = readPlot("SP1;PD10,0,20;PU;");
  EXPECT_EQ(read.events, (Events{"1: 0 0 -> 10 0"}));
  EXPECT_TRUE(read.report.complete());
}

TEST(HpglReader, UntilTheFirstSelectPenOneDraws) {
  EXPECT_EQ(eventsOf("PD1,1;"), (Events{"1: 0 0 -> 1 1"}));
}

TEST(HpglReader, PenZeroDrawsNothingButStillMoves) {
  EXPECT_EQ(eventsOf("SP0;PD10,0;SP3;PD10,10;SP;PD0,0;"), (Events{"3: 10 0 -> 10 10"}));
}

TEST(HpglReader, AnyPenNumberIsReported) {
  EXPECT_EQ(eventsOf("SP-3;PD1,0;SP12;PD2,0;SP4.6;PD3,0;"),
            (Events{"-3: 0 0 -> 1 0", "12: 1 0 -> 2 0", "5: 2 0 -> 3 0"}));
}

TEST(HpglReader, PenDownWithoutMovingIsADot) {
  EXPECT_EQ(eventsOf("SP1;PU5,5;PD;PU;"), (Events{"1: 5 5 -> 5 5"}));
  EXPECT_EQ(eventsOf("SP1;PU5,5;PD;"), (Events{"1: 5 5 -> 5 5"}));  // at the end of the plot
  EXPECT_EQ(eventsOf("SP1;PU5,5;PD;PD6,5;PU;"), (Events{"1: 5 5 -> 6 5"}));  // no dot under a line
  EXPECT_EQ(eventsOf("SP1;PU5,5;PD;SP2;"), (Events{"1: 5 5 -> 5 5"}));
}

TEST(HpglReader, CircleStartsAtAngleZeroAndKeepsThePen) {
  const Read read = readPlot("SP1;PU10,10;CI5,90;PD10,20;");
  EXPECT_EQ(read.events, (Events{"1: 15 10 -> 10 15", "1: 10 15 -> 5 10", "1: 5 10 -> 10 5",
                                 "1: 10 5 -> 15 10", "1: 10 10 -> 10 20"}));
  // The last chord closes exactly on the first point.
  EXPECT_EQ(read.lines[3].to, read.lines[0].from);
}

TEST(HpglReader, CircleChordCountFollowsTheChordAngle) {
  EXPECT_EQ(readPlot("CI100;").events.size(), 72u);     // 5 degrees unless told
  EXPECT_EQ(readPlot("CI100,1;").events.size(), 360u);  // zchart's default resolution
  EXPECT_EQ(readPlot("CI100,0;").events.size(), 720u);  // at least 0.5 degrees
  EXPECT_EQ(readPlot("CI100,7;").events.size(), 52u);   // 360 / 7 rounded up
  EXPECT_EQ(readPlot("CI0,1;").events.size(), 0u);
  const Read negative = readPlot("CI-10,90;");  // a negative radius starts at 180 degrees
  EXPECT_EQ(negative.events.front(), "1: -10 0 -> 0 -10");
}

TEST(HpglReader, ChordAngleRule) {
  EXPECT_EQ(HpglReader::chordAngle(std::nullopt), 5);
  EXPECT_EQ(HpglReader::chordAngle(1), 1);
  EXPECT_EQ(HpglReader::chordAngle(0), 0.5);
  EXPECT_EQ(HpglReader::chordAngle(0.1), 0.5);
  EXPECT_EQ(HpglReader::chordAngle(-30), 30);
  EXPECT_EQ(HpglReader::chordAngle(200), 160);
  EXPECT_EQ(HpglReader::chordAngle(400), 40);
  EXPECT_EQ(HpglReader::chordAngle(360), 0.5);
  EXPECT_EQ(HpglReader::chordAngle(-25536), 24);  // zchart's resolution 40000 wraps to this
}

TEST(HpglReader, ArcRelativeAsZchartDrawsItsReactanceArcs) {
  // From (100, 0) around (100, 100), 90 degrees clockwise, to (0, 100).
  const Read read = readPlot("SP1;PU100,0;PD;AR0,100,-90,30;PD0,0;");
  EXPECT_EQ(read.events, (Events{"1: 100 0 -> 50 13.397", "1: 50 13.397 -> 13.397 50",
                                 "1: 13.397 50 -> 0 100", "1: 0 100 -> 0 0"}));
}

TEST(HpglReader, ArcAbsoluteCounterclockwise) {
  EXPECT_EQ(eventsOf("SP1;PU10,0;PD;AA0,0,180,90;"),
            (Events{"1: 10 0 -> 0 10", "1: 0 10 -> -10 0"}));
}

TEST(HpglReader, ArcWithThePenUpOnlyMovesToItsEnd) {
  EXPECT_EQ(eventsOf("SP1;PU10,0;AA0,0,90;PD0,0;"), (Events{"1: 0 10 -> 0 0"}));
}

TEST(HpglReader, ArcBeyondAFullTurnDrawsTheCircleOnceAndEndsWhereItShould) {
  const Read read = readPlot("SP1;PU10,0;PD;AA0,0,1e9;");  // no exponents: "1", then "e9" stops it
  EXPECT_EQ(read.events.size(), 1u);
  EXPECT_EQ(errorOf(read), "1:22: expected ',' or ';', found \"e9\"");
  const Read big = readPlot("SP1;PU10,0;PD;AA0,0,-7290,90;PU;");  // -20 turns and -90 degrees
  EXPECT_EQ(big.events.size(), 5u);
  EXPECT_EQ(big.events.back(), "1: 10 0 -> 0 -10");
}

TEST(HpglReader, DegenerateArcsDrawNothing) {
  EXPECT_EQ(eventsOf("SP1;PU10,0;PD;AA10,0,90;AA0,0,0;PU;"), (Events{"1: 10 0 -> 10 0"}));
  EXPECT_EQ(eventsOf("SP1;PD;AA10,0;AR;PU;"), (Events{"1: 0 0 -> 0 0"}));
}

TEST(HpglReader, EdgeRectangleIsAlwaysDrawnAndKeepsThePen) {
  EXPECT_EQ(eventsOf("SP3;PU-21,-52;ER2,2\r\nPD0,0;"),
            (Events{"3: -21 -52 -> -19 -52", "3: -19 -52 -> -19 -50", "3: -19 -50 -> -21 -50",
                    "3: -21 -50 -> -21 -52", "3: -21 -52 -> 0 0"}));
  EXPECT_EQ(eventsOf("SP1;PU1,1;EA3,4;"),
            (Events{"1: 1 1 -> 3 1", "1: 3 1 -> 3 4", "1: 3 4 -> 1 4", "1: 1 4 -> 1 1"}));
  EXPECT_EQ(eventsOf("SP1;PU1,1;ER0,0;"), (Events{"1: 1 1 -> 1 1"}));
}

TEST(HpglReader, LabelAtThePenInTheCharacterSize) {
  EXPECT_EQ(eventsOf("IN;SP1;PA;SR.02,.03;PU-2,102;LB+1\x03;"),
            (Events{"1: label '+1' at -2 102 dir 1 0 size 2 2.16 chars 2"}));
  EXPECT_EQ(eventsOf("SI.1,.2;LBa\x03"), (Events{"1: label 'a' at 0 0 dir 1 0 size 40 80 chars 1"}));
  EXPECT_EQ(eventsOf("SR;LBa\x03"), (Events{"1: label 'a' at 0 0 dir 1 0 size 75 108 chars 1"}));
  EXPECT_EQ(eventsOf("LBa\x03"), (Events{"1: label 'a' at 0 0 dir 1 0 size 74.8 107.6 chars 1"}));
}

TEST(HpglReader, LabelMovesThePenOneCellAChar) {
  // Each cell is 1.5 widths: after "ab" at width 2 the pen is 6 further.
  EXPECT_EQ(eventsOf("SR.02,.03;SP1;LBab\x03PD;PU;"),
            (Events{"1: label 'ab' at 0 0 dir 1 0 size 2 2.16 chars 2", "1: 6 0 -> 6 0"}));
  EXPECT_EQ(eventsOf("SR.02,.03;LBab\x03LBc\x03"),
            (Events{"1: label 'ab' at 0 0 dir 1 0 size 2 2.16 chars 2",
                    "1: label 'c' at 6 0 dir 1 0 size 2 2.16 chars 1"}));
}

TEST(HpglReader, LabelKeepsItsBlanksButBlanksAloneDrawNothing) {
  EXPECT_EQ(eventsOf("SR.02,.03;LB    Abcde\x03;"),
            (Events{"1: label '    Abcde' at 0 0 dir 1 0 size 2 2.16 chars 9"}));
  EXPECT_EQ(eventsOf("SR.02,.03;LB   \x03LBx\x03"),
            (Events{"1: label 'x' at 9 0 dir 1 0 size 2 2.16 chars 1"}));
}

TEST(HpglReader, LabelWithoutSizeDrawsNothing) {
  EXPECT_EQ(eventsOf("SR.02,0;LBab\x03SR0,.03;LBcd\x03SR-.02,-.03;LBx\x03"),
            (Events{"1: label 'x' at 6 0 dir 1 0 size 2 2.16 chars 1"}));
}

TEST(HpglReader, LabelDirection) {
  EXPECT_EQ(eventsOf("SR.02,.03;PU104,-1;DI0,1;LB8\x03;DI1,0;LBx\x03"),
            (Events{"1: label '8' at 104 -1 dir 0 1 size 2 2.16 chars 1",
                    "1: label 'x' at 104 2 dir 1 0 size 2 2.16 chars 1"}));
  EXPECT_EQ(eventsOf("DI3,4;LBx\x03" "DI0,0;LBy\x03" "DI;LBz\x03")[1].substr(0, 33),
            "1: label 'y' at 67.32 89.76 dir 0");  // DI0,0 changes nothing
  EXPECT_EQ(eventsOf("DR1,0;LBx\x03")[0], "1: label 'x' at 0 0 dir 1 0 size 74.8 107.6 chars 1");
  EXPECT_EQ(eventsOf("DR0.01,0.01;LBx\x03")[0],
            "1: label 'x' at 0 0 dir 0.812 0.584 size 74.8 107.6 chars 1");
}

TEST(HpglReader, LabelCarriageReturnLineFeedAndBackspace) {
  EXPECT_EQ(eventsOf("SR.02,.03;PU10,10;LBab\r\ncd\bX\x03"),
            (Events{"1: label 'ab' at 10 10 dir 1 0 size 2 2.16 chars 2",
                    "1: label 'cd' at 10 5.68 dir 1 0 size 2 2.16 chars 2",
                    "1: label 'X' at 13 5.68 dir 1 0 size 2 2.16 chars 1"}));
}

TEST(HpglReader, LabelShowsEveryOtherControlByteAsThePlaceholderInACell) {
  const std::string p = "\xEF\xBF\xBD";  // U+FFFD
  // NUL, SOH, HT, VT, ESC, US, DEL, and C1 from both ends.
  const Events events = eventsOf("SR.02,.03;LBa\x00\x01\t\x0B\x1B\x1F\x7F\x80\x9F" "b\x03PD;"sv);
  EXPECT_EQ(events, (Events{"1: label 'a" + p + p + p + p + p + p + p + p + p + "b' at 0 0 dir 1 0 size 2 2.16 chars 11",
                            "1: 33 0 -> 33 0"}));
  // Placeholders alone are ink, unlike blanks.
  EXPECT_EQ(eventsOf("SR.02,.03;LB\x01\x03"), (Events{"1: label '" + p + "' at 0 0 dir 1 0 size 2 2.16 chars 1"}));
}

TEST(HpglReader, LabelTerminatorCanBeChanged) {
  // ETX is then a control character like any other, and '#' ends labels
  // until DT or IN says otherwise.
  EXPECT_EQ(eventsOf("DT#;LBa\x03" "b#LBc#"),
            (Events{"1: label 'a\xEF\xBF\xBD" "b' at 0 0 dir 1 0 size 74.8 107.6 chars 3",
                    "1: label 'c' at 336.6 0 dir 1 0 size 74.8 107.6 chars 1"}));
  EXPECT_EQ(eventsOf("DT#;LBa#DT;LBb\x03").size(), 2u);
  EXPECT_EQ(eventsOf("DT#;IN;LBa#b\x03")[0], "1: label 'a#b' at 0 0 dir 1 0 size 74.8 107.6 chars 3");
}

TEST(HpglReader, UnterminatedLabelEndsWithThePlot) {
  EXPECT_EQ(eventsOf("LBabc"), (Events{"1: label 'abc' at 0 0 dir 1 0 size 74.8 107.6 chars 3"}));
}

TEST(HpglReader, LabelBytesFrom0xA0AreLatin1) {
  // Each byte one character, so UTF-8 shows as the Latin-1 it reads as.
  EXPECT_EQ(eventsOf("SR.02,.03;LB\xA0\xA9\xB5\xC3\xA8\xFF\x03")[0],
            "1: label '\u00A0\u00A9\u00B5\u00C3\u00A8\u00FF' at 0 0 dir 1 0 size 2 2.16 chars 6");
  EXPECT_EQ(eventsOf("SR.02,.03;LBx\xE2\x82\xACy\x03")[0],
            "1: label 'x\u00E2\xEF\xBF\xBD\u00ACy' at 0 0 dir 1 0 size 2 2.16 chars 5");
}

TEST(HpglReader, LongLabelsComeInBoundedRuns) {
  const std::string text(1000, 'x');
  const Events events = eventsOf("SR.02,.03;LB" + text + "\x03");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].find("chars 256"), events[0].size() - 9);
  EXPECT_NE(events[1].find("at 768 0 "), std::string::npos);
  EXPECT_NE(events[3].find("at 2304 0 dir 1 0 size 2 2.16 chars 232"), std::string::npos);
}

TEST(HpglReader, NumbersBeyondTheLargestAreClamped) {
  EXPECT_EQ(eventsOf("PD99999999999999999999999999,-1234567890123;"), (Events{"1: 0 0 -> 1000000000 -1000000000"}));
  EXPECT_EQ(eventsOf("PD1000000001,999999999.9999"), (Events{"1: 0 0 -> 1000000000 1000000000"}));
}

TEST(HpglReader, UnknownCommandsAreSkippedAndCounted) {
  const Read read = readPlot("IN;IP0,0,100,100;SC0,10,0,10;SP1;LT2,4;PD1,1;IP;CO\"a;PD9,9\";VS10;PU;");
  EXPECT_EQ(read.events, (Events{"1: 0 0 -> 1 1"}));
  EXPECT_EQ(read.report.ignored, 6u);
  EXPECT_EQ(read.report.ignoredMnemonics, "IP SC LT CO VS");
  EXPECT_EQ(read.report.commands, 10u);
}

TEST(HpglReader, IgnoredNamesAreFewAndDistinct) {
  std::string plot;
  for (char c = 'A'; c <= 'Z'; ++c) plot += std::string("Q") + c + "1;";
  const Read read = readPlot(plot);
  EXPECT_EQ(read.report.ignored, 26u);
  EXPECT_EQ(read.report.ignoredMnemonics, "QA QB QC QD QE QF QG QH");
}

TEST(HpglReader, BufferedLabelIsSkipped) {
  const Read read = readPlot("BLPD5,5\x03PD1,1;");
  EXPECT_EQ(read.events, (Events{"1: 0 0 -> 1 1"}));
  EXPECT_EQ(read.report.ignored, 1u);
}

TEST(HpglReader, InitializeResetsTheStateButNotThePen) {
  EXPECT_EQ(eventsOf("SP4;PR;PU5,5;DI0,1;SR1,1;IN;PD1,1;LBa\x03"),
            (Events{"4: 0 0 -> 1 1", "4: label 'a' at 1 1 dir 1 0 size 74.8 107.6 chars 1"}));
  // DF keeps the position and the pen as they are.
  EXPECT_EQ(eventsOf("SP4;PU5,5;PD;DF;PD6,5;"), (Events{"4: 5 5 -> 6 5"}));
}

TEST(HpglReader, ReadFailureIsReportedAfterWhatCameBefore) {
  const Read read = readPlot("SP1;PD1,1;PD2,2", 64 * 1024, true);
  EXPECT_TRUE(read.report.readFailed);
  EXPECT_EQ(read.events, (Events{"1: 0 0 -> 1 1", "1: 1 1 -> 2 2"}));
  EXPECT_FALSE(readPlot("SP1;PD1,1;").report.readFailed);
}

TEST(HpglReader, TheSameWhereverTheInputIsCut) {
  const std::string plot =
      "IN;SP1;PA;SR.02,.03;PU0,0;CI100;PU100,0;PD;AR0,100,-90,1;PU-104,-1;LB0\x03;PU104,-1;DI0,1;"
      "LB8\x03;DI1,0;PU-100,-110;SP1;ER2,2;LB    \xC3\xA8\xE2\x82\xAC\xE8.\x03;\r\nSP3;PU-21,-52;ER2,2\r\n"
      "\x1B.I81;;17:PU12.5,-7;PD-.25,+3;";
  const Events whole = readPlot(plot).events;
  for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
    EXPECT_EQ(readPlot(plot, chunk).events, whole) << "in blocks of " << chunk;
  }
  const std::string broken = plot + "\r\nPD1,1;PA1,2,3,\r\n 4,x";
  const std::string error = errorOf(readPlot(broken));
  EXPECT_EQ(error, "5:4: expected a number, found \"x\"");
  for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
    EXPECT_EQ(errorOf(readPlot(broken, chunk)), error) << "in blocks of " << chunk;
  }
}

// Takes strokes until it holds `most` of them.
class StoppingVisitor final : public zchart::preview::DrawingVisitor {
 public:
  explicit StoppingVisitor(std::size_t most) : most_(most) {}
  void line(int pen, zchart::preview::Point from, zchart::preview::Point to) override {
    if (wantsMore()) recording_.line(pen, from, to);
  }
  void label(const zchart::preview::LabelRun& run) override { recording_.label(run); }
  bool wantsMore() const override { return recording_.events.size() < most_; }
  const Events& events() const { return recording_.events; }

 private:
  std::size_t most_;
  RecordingVisitor recording_;
};

std::string lowerCase(std::string text) {
  for (char& byte : text) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  return text;
}

// zchart's mark records are read straight from the block; the same
// records in lower case take the general path, which must read the same.
TEST(HpglReader, MarkRecordsReadAsTheGeneralPathReadsThem) {
  const std::string_view plots[] = {
      "SP8;PU-13,4;ER2,2\nSP8;PU5,-61;ER2,2\nSP2;PU98,-2;ER2,2\n",
      "SP8;PU-13,4;ER2,2\r\nSP3;PU-21,-52;ER-2,+2\r\nSP3;PU-21,-52;ER0,0\r\nPU1,1;EA-5,-5;PU0,0;",
      // The pen down, a dot left pending, relative moves, pen 0 and a sign
      // as the separator.
      "SP1;PD;SP2;PD3,4;PU;PD;PU;PR1,1;PU2,2;PD-3-3;SP0;PD5,5;ER1,1;SP4;PA;PU7,7;PD;\nSP5;",
      // Forms only the general path reads, among records.
      "SP8;PU1,2,3,4;ER2,2;SP;PU1.5,2;ER2,2\nSP8;PU 1,2;ER2,2 \nSP8;PU1,2;ER2,2\n\nSP8;PU1,2;ER2,2\r\rSP8;"
      "PU1234567890,2;ER2,2;SP+7;PU0,-0;ER-0,0;PU1,2\n;ER2,2;PU1,2\n1",
      // A relative move beyond the bounds, and an error after a line end.
      "SP8;PR999999999,0;PU999999999,1;PU1,1;\nSP8;PU-13,4;ER2,2\r\nSP8;PU-13,4;ER2,x",
      "SP8;PU-13,4;ER2,2\r\nSP8;PU-13,4;ER2,2\r\nP",
      // Whole records after a dot left pending, in relative mode, with pen
      // 0, at -0, with the largest numbers and with empty rectangles.
      "SP1;PD;SP2;PU1,1;ER2,2\nPR;SP3;PU1,1;ER2,2\nPA;SP0;PU4,4;ER1,1\nSP5;PU-0,3;ER2,2\nSP5;PU3,-0;ER-0,-0\n"
      "SP6;PU999999999,-999999999;ER-999999999,999999999\nSP7;PU1,2;ER3,4;SP7;PU1,2;ER0,0\r\nSP-3;PU+1,+2;ER+0,-0\r\n"
      "SP9;PU0,0;ER-0,5\nSP9;PU+0,1;ER1,-0\nSP1;PU1,2;ER3,4.5\nSP1;PU1,2;ER3,4\rSP1;PU1,2;ER3,4\nS;",
      // zchart's own records, pens of one digit and more, and their near misses.
      "SP1;PU1,2;ER2,2\r\nSP12;PU1,2;ER2,2\r\nSP1;PU1,2;ER2,2\r\n\r\nSP1;PU1,2;ER2,20\r\nSP1;PU1,2;ER2,2\r\nS;"
      "SP1;PU1,2;ER2,2\r\nSP1;PU1,2;ER2,2\r\r\nSP1;PU1,2;ER2,2\r\nSP1.;PU1,2;ER2,2\r\nSP1 ;PU1,2;ER2,2;\r\n",
      "SP1;PU1,2;ER2,2\r\nSP2;PU1,2;ER2,2\r\nSP3;PU1,2;ER2,2\r\nSP4;PU1,2;ER2,2\r\n1SP5;PU1,2;ER2,2\r\n",
      // Runs of records ended by ';' and by line ends, then an error: its
      // line and column count from the run's last line end.
      "SP1;PU1,2;ER2,2;SP2;PU3,4;ER5,6\nSP3;PU7,8;ER2,2;SP4;PU9,9;ER2,2;SP5;PU1,1;ER2,2\r\nSP6;PU2,2;ER1,1;SP7;"
      "PU3,3;ER2,2;SP8;PU1,2;ER3,4;SP9;PU1,2;ER3,4;SP1;PU12,34;ER-1,-1;SP2;PU1,2;ER3,x",
  };
  for (const std::string_view once : plots) {
    // Three times over, so that each record has the room after it that
    // whole records are read in.
    const std::string plot = std::string(once) + std::string(once) + std::string(once);
    SCOPED_TRACE(testing::PrintToString(plot));
    const Read general = readPlot(lowerCase(plot));
    for (const std::size_t chunk : {std::size_t{64 * 1024}, std::size_t{1}, std::size_t{5}, std::size_t{17}}) {
      const Read read = readPlot(plot, chunk);
      EXPECT_EQ(read.events, general.events) << "in blocks of " << chunk;
      ASSERT_EQ(read.lines.size(), general.lines.size());
      for (std::size_t i = 0; i < read.lines.size(); ++i) {
        EXPECT_EQ(std::signbit(read.lines[i].from.x), std::signbit(general.lines[i].from.x)) << "stroke " << i;
        EXPECT_EQ(std::signbit(read.lines[i].from.y), std::signbit(general.lines[i].from.y)) << "stroke " << i;
        EXPECT_EQ(std::signbit(read.lines[i].to.x), std::signbit(general.lines[i].to.x)) << "stroke " << i;
        EXPECT_EQ(std::signbit(read.lines[i].to.y), std::signbit(general.lines[i].to.y)) << "stroke " << i;
      }
      EXPECT_EQ(lowerCase(errorOf(read)), errorOf(general));
      EXPECT_EQ(read.report.outOfBounds.has_value(), general.report.outOfBounds.has_value());
      if (read.report.outOfBounds && general.report.outOfBounds) {
        EXPECT_EQ(read.report.outOfBounds->position, general.report.outOfBounds->position);
      }
      EXPECT_EQ(read.report.commands, general.report.commands);
    }
  }
  EXPECT_FALSE(readPlot(plots[0]).events.empty());
}

// Takes rectangles of whole corners as such, every other stroke as a line.
class WholeRectangleVisitor final : public zchart::preview::DrawingVisitor {
 public:
  void line(int pen, zchart::preview::Point from, zchart::preview::Point to) override {
    events.push_back(std::to_string(pen) + ": " + RecordingVisitor::point(from) + " -> " +
                     RecordingVisitor::point(to));
  }
  bool wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override {
    events.push_back(std::to_string(pen) + ": rectangle " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                     std::to_string(x1) + " " + std::to_string(y1));
    return true;
  }
  void label(const zchart::preview::LabelRun&) override {}
  Events events;
};

// A mark record's rectangle comes whole, its corners as the record gives
// them; at -0, only as strokes, which keep it.
TEST(HpglReader, MarkRecordRectanglesComeWithTheirWholeCorners) {
  const std::string records = "IN;SP8;PU-13,4;ER2,-2\nSP3;PU999999999,-999999999;ER-999999999,999999999\r\n"
                              "SP2;PU5,5;ER0,0\nSP0;PU1,1;ER2,2\nSP2;PU-0,4;ER2,2\nSP1;PU1,1;ER1,1\n";
  const std::string tail = "SP1;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;PU0,0;\n";
  const std::string plot = records + tail;
  MemorySource source(plot);
  HpglReader reader(source);
  WholeRectangleVisitor visitor;
  const ReadReport report = reader.read(visitor);
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(visitor.events, (Events{"8: rectangle -13 4 -11 2", "3: rectangle 999999999 -999999999 0 0",
                                    "2: 5 5 -> 5 5", "2: 0 4 -> 2 4", "2: 2 4 -> 2 6", "2: 2 6 -> 0 6",
                                    "2: 0 6 -> 0 4", "1: rectangle 1 1 2 2"}));
  EXPECT_EQ(report.commands, 30u);
}

// What a plot covers, measured from whole rectangles, is what their
// strokes cover.
TEST(HpglReader, WholeRectanglesMeasureAsTheirStrokes) {
  const std::string plot =
      "SP1;PU0,0;PD;SP2;PU-5,3;ER1,-1\nSP2;PU4,4;ER-8,-8\nSP1;PU1,1;ER0,0\nSP1;PU100,-0;ER-0,-0\nSP1;PU0,0;ER0,5\n"
      "SP1;PU0,0;ER0,5\nSP1;PU0,0;ER0,5\n";
  const auto measured = [](const std::string& text) {
    MemorySource source(text);
    ReadReport report;
    const zchart::preview::Extent extent = zchart::preview::measure(source, report);
    return std::vector<double>{extent.minX, extent.minY, extent.maxX, extent.maxY};
  };
  const std::vector<double> whole = measured(plot);
  const std::vector<double> general = measured(lowerCase(plot));
  EXPECT_EQ(whole, (std::vector<double>{-5, -4, 100, 5}));
  ASSERT_EQ(whole, general);
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(std::signbit(whole[i]), std::signbit(general[i]));
}

// The numbers of a record, read straight from the block, against the
// general reading of numbers, which blanks around them call for.
TEST(HpglReader, MarkRecordNumbersReadAsTheGeneralPathReadsThem) {
  const std::string_view numbers[] = {"0",        "-0",        "+0",         "7",          "-42",
                                      "+105",     "0000012",   "1234567",    "-12345678",  "123456789",
                                      "-999999999", "1234567890", "00000000001", "5.",        "-5.25",
                                      ".5",       "-",         "+-1"};
  for (const std::string_view x : numbers) {
    for (const std::string_view y : {"3"sv, "-1234567"sv, "12345678"sv, "2."sv}) {
      const std::string record = "SP2;PD" + std::string(x) + "," + std::string(y) + ";ER" + std::string(y) + "," +
                                 std::string(x) + "\nSP1;";
      const std::string general = "SP2;PD " + std::string(x) + " " + std::string(y) + " ;ER " + std::string(y) +
                                  " " + std::string(x) + " \nSP1;";
      SCOPED_TRACE(record);
      for (const std::size_t chunk : {std::size_t{64 * 1024}, std::size_t{7}}) {
        const Read read = readPlot(record, chunk);
        const Read expected = readPlot(general);
        EXPECT_EQ(read.events, expected.events);
        ASSERT_EQ(read.lines.size(), expected.lines.size());
        for (std::size_t i = 0; i < read.lines.size(); ++i) {
          EXPECT_EQ(std::signbit(read.lines[i].to.x), std::signbit(expected.lines[i].to.x));
          EXPECT_EQ(std::signbit(read.lines[i].to.y), std::signbit(expected.lines[i].to.y));
        }
        EXPECT_EQ(errorOf(read).empty(), errorOf(expected).empty());
      }
    }
  }
}

// A visitor that wants no more is asked before each command, as it is on
// the general path: the read stops at the same command.
TEST(HpglReader, MarkRecordsStopWhereTheVisitorWantsNoMore) {
  // Records in a run, each a rectangle or a dot, then other commands.
  const std::string plot = "SP8;PU-13,4;ER2,2\nSP2;PU1,1;ER0,0\nSP0;PU3,3;ER2,2\nSP3;PU5,6;ER2,2;SP4;PU7,8;ER2,2\n"
                           "SP5;PU1,2;ER2,2\nSP6;PU3,4;ER2,2\nSP2;PD5,5;PD6,6;PU;PD;SP3;PU1,1;ER0,0\nSP8;PU-13,4;ER2,2\n";
  for (std::size_t most = 0; most <= 32; ++most) {
    SCOPED_TRACE(most);
    const auto readWith = [most](const std::string& text, ReadReport& report) {
      MemorySource source(text);
      HpglReader reader(source);
      StoppingVisitor visitor(most);
      report = reader.read(visitor);
      return visitor.events();
    };
    ReadReport fast, general;
    EXPECT_EQ(readWith(plot, fast), readWith(lowerCase(plot), general));
    EXPECT_EQ(fast.commands, general.commands);
  }
}

}  // namespace

namespace {

TEST(PlotInput, CountsLinesAsTheTouchstoneReaderDoes) {
  for (const zchart::LineEndCase& test : zchart::kLineEndCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.text)));
    MemorySource source(test.text, 1);
    zchart::preview::PlotInput input(source);
    for (std::size_t i = 0; i < test.firstLineEndIndex; ++i) input.get();
    const zchart::preview::PlotPosition lineEnd = input.position();
    EXPECT_EQ(static_cast<const zchart::TextPosition&>(lineEnd), test.firstLineEnd);
    EXPECT_EQ(lineEnd.offset, test.firstLineEndIndex);
    while (input.peek() != 'x') input.get();
    EXPECT_EQ(static_cast<const zchart::TextPosition&>(input.position()), test.x);
  }
}

}  // namespace
