/*
 * Feeds data files held in memory to DataFileReader and compares what it returns with expectations
 * written out by hand. readAll drives a reader in the order the file is laid out: the reference
 * impedance, the eight legend entries, then point records until an outcome is not a point. It
 * gathers the outcomes in a Reading, and the tests compare the parts that concern them. The table
 * tests put one varied section behind valid text, so a wrong result points to that section.
 */
#include "input/data_file_reader.h"
#include "paths/processor_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_streams.h"

namespace zchart {

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison,
// so it stands in zchart and not in the unnamed namespace below.
void PrintTo(const PointRecord& p, std::ostream* os) {
  *os << "(" << p.realPart << ", " << p.imaginaryPart << ", pen " << p.penNumber << ")";
}

namespace {

using PointKind = PointReadOutcome::Kind;
using LegendKind = LegendEntryOutcome::Kind;

const std::string kLegend =
    "1     -------\n2     -------\n3     Abcde\n4     Fghij\n"
    "5     -------\n6     -------\n7     -------\n8     -------\n";
const std::string kExample = "50\n" + kLegend + "20    -30\t   3\n13.2  8      4\n";

// A reader's whole account of a data file.
struct Reading {
  ReferenceImpedanceOutcome::Kind referenceKind;
  float referenceImpedance = 0;
  std::vector<std::string> words;
  int failingEntry = 0;  // 0 when all eight are accepted
  // Says something only when failingEntry is not 0.
  LegendKind failure = LegendKind::Accepted;
  std::vector<PointRecord> points;
  // Still EndOfData when a legend entry fails, because the points are then not read; look at
  // failingEntry first.
  PointKind end = PointKind::EndOfData;
};

Reading readAll(const std::string& text, std::size_t blockSize = 64 * 1024,
                bool failAtEnd = false) {
  MemorySource source(text, blockSize, failAtEnd);
  DataFileReader reader(source, runPath());
  Reading reading;
  const auto reference = reader.readReferenceImpedance();
  // The outcome is only noted: the legend is read next even after a value that is not a number.
  reading.referenceKind = reference.kind;
  reading.referenceImpedance = reference.value;
  for (std::int16_t entry = 1; entry <= 8; ++entry) {
    const auto legend = reader.readLegendEntry(entry);
    if (legend.kind != LegendKind::Accepted) {
      reading.failingEntry = entry;
      reading.failure = legend.kind;
      return reading;
    }
    reading.words.emplace_back(legend.word);
  }
  for (;;) {
    const auto outcome = reader.readPointRecord();
    if (outcome.kind != PointKind::Point) {
      reading.end = outcome.kind;
      return reading;
    }
    reading.points.push_back(outcome.record);
  }
}

const PointRecord kFirst{20.0f, -30.0f, 3};
const PointRecord kSecond{13.2f, 8.0f, 4};

TEST(DataFileReader, ReadsTheExampleWhateverTheBlockSize) {
  // Blocks of 1, 2 and 7 bytes cut through numbers and words, while 65536 takes the whole text in
  // one block.
  for (const std::size_t blockSize : {1u, 2u, 7u, 65536u}) {
    const Reading reading = readAll(kExample, blockSize);
    EXPECT_EQ(reading.referenceKind, ReferenceImpedanceOutcome::Kind::Value);
    EXPECT_EQ(reading.referenceImpedance, 50.0f);
    EXPECT_EQ(reading.words, (std::vector<std::string>{"-------", "-------", "Abcde", "Fghij",
                                                       "-------", "-------", "-------", "-------"}));
    EXPECT_EQ(reading.points, (std::vector<PointRecord>{kFirst, kSecond}));
    EXPECT_EQ(reading.end, PointKind::EndOfData);
  }
}

struct PointsCase {
  const char* description;
  std::string points;
  std::vector<PointRecord> records;
  PointKind end;
};

TEST(DataFileReader, PointRecords) {
  // The end of the input is EndOfData only when the next record has not begun. After a value, as
  // in 13.2 8, or after a lone sign it is a ReadError, and the unfinished record is not returned.
  // White space does not begin a record. Pen 70000 gives 70000 - 65536 = 4464. One Ctrl-Z literal
  // is split because a hex escape takes in all hex digits that follow, so the 13 would become part
  // of it.
  const PointsCase rows[] = {
      {"CR LF line ends", "20 -30 3\r\n13.2 8 4\r\n", {kFirst, kSecond}, PointKind::EndOfData},
      {"no final line end", "20 -30 3\n13.2 8 4", {kFirst, kSecond}, PointKind::EndOfData},
      {"Ctrl-Z right after the pen", "20 -30 3\n13.2 8 4\x1a", {kFirst, kSecond}, PointKind::EndOfData},
      {"nothing after Ctrl-Z is read", "20 -30 3\n\x1a" "13.2 8 4\n", {kFirst}, PointKind::EndOfData},
      {"CR alone separates", "20 -30 3\r13.2 8 4\n", {kFirst, kSecond}, PointKind::EndOfData},
      {"one value per line", "20\n-30\n3\n", {kFirst}, PointKind::EndOfData},
      {"values run together", "20-30 3", {kFirst}, PointKind::EndOfData},
      {"pen modulo 65536", "20 -30 70000\n", {{20.0f, -30.0f, 4464}}, PointKind::EndOfData},
      {"pen 3.0 leaves .0 as the next real part", "20 -30 3.0 8 4\n",
       {kFirst, {0.0f, 8.0f, 4}}, PointKind::EndOfData},
      {"white space only", " \n\t \n", {}, PointKind::EndOfData},
      {"no points at all", "", {}, PointKind::EndOfData},
      {"text where a real part should be", "20 -30 3\nabc\n", {kFirst}, PointKind::ReadError},
      {"a lone minus at the very end", "20 -30 3\n-", {kFirst}, PointKind::ReadError},
      {"one value, then the end", "20 -30 3\n13.2\n", {kFirst}, PointKind::ReadError},
      {"two values, then the end", "20 -30 3\n13.2 8\n", {kFirst}, PointKind::ReadError},
      {"two values without a line end", "20 -30 3\n13.2 8", {kFirst}, PointKind::ReadError},
      {"real part, then text", "20 abc 3\n", {}, PointKind::ReadError},
      {"pen written as a lone sign", "20 -30 +\n", {}, PointKind::ReadError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const Reading reading = readAll("50\n" + kLegend + row.points);
    EXPECT_EQ(reading.points, row.records);
    EXPECT_EQ(reading.end, row.end);
  }
}

TEST(DataFileReader, AFailingInputIsAReadErrorNotTheEnd) {
  EXPECT_EQ(readAll(kExample, 5, /*failAtEnd=*/true).end, PointKind::ReadError);
  EXPECT_EQ(readAll(kExample, 5, /*failAtEnd=*/true).points.size(), 2u);
  // The text stops at the digit 2, which more digits could follow, so the reader has to ask for
  // more and meets the failure inside entry 2.
  const Reading inLegend = readAll("50\n1 a\n2", 3, /*failAtEnd=*/true);
  EXPECT_EQ(inLegend.failingEntry, 2);
  EXPECT_EQ(inLegend.failure, LegendKind::ReadError);
  EXPECT_EQ(readAll("5", 3, true).referenceKind, ReferenceImpedanceOutcome::Kind::ReadError);
}

struct LegendCase {
  const char* description;
  std::string legend;
  int failingEntry;
};

TEST(DataFileReader, LegendEntries) {
  const std::string six = "1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n";
  const std::string seven = six + "7 g\n";
  // Entry numbers wrap modulo 65536, so 65544 - 65536 = 8 passes as entry 8. 0x1 stops at the x
  // and gives 0, which is not 1. An entry takes a single word, so in 1 a b the b stands where the
  // number 2 is expected and entry 2 fails. A word may have 79 bytes but not 80.
  const LegendCase rows[] = {
      {"08", seven + "08 h\n", 0},
      {"+8", seven + "+8 h\n", 0},
      {"65544", seven + "65544 h\n", 0},
      {"0x1 reads as 0", "0x1 a\n", 1},
      {"numbered 1, 3", "1 a\n3 b\n", 2},
      {"two words on line 1", "1 a b\n2 c\n", 2},
      {"empty legend", "", 1},
      {"ends within the legend", "1 a\n2 b\n", 3},
      {"79 bytes", seven + "8 " + std::string(79, 'w') + "\n", 0},
      {"80 bytes", seven + "8 " + std::string(80, 'w') + "\n", 8},
      {"a million bytes", "1 " + std::string(1000000, 'w') + "\n", 1},
      // Which bytes a plot can carry is for the plot writer to say.
      {"label terminator and escape", "1 ab\x03" "PD0,0;\n" "2 \x1b.Y\n" + std::string("3 c\n4 d\n5 e\n6 f\n7 g\n8 h"), 0},
      {"other control bytes", "1 \x01\x7f\x80\xff\n" + std::string("2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h"), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const Reading reading = readAll("50\n" + row.legend);
    EXPECT_EQ(reading.failingEntry, row.failingEntry);
    if (row.failingEntry != 0) {
      // A file that simply ends inside the legend is Refused too; ReadError is for an input that
      // fails.
      EXPECT_EQ(reading.failure, LegendKind::Refused);
    }
  }
}

TEST(DataFileReader, LegendWordsAreKeptWhole) {
  const std::string word79(79, 'w');
  const Reading reading = readAll("50\n1 " + word79 + "\n2 50%\n3 a\n4 b\n5 c\n6 d\n7 e\n8");
  ASSERT_EQ(reading.failingEntry, 0);
  EXPECT_EQ(reading.words[0], word79);
  EXPECT_EQ(reading.words[1], "50%");
  // The file ends right after the last number: the entry has no word.
  EXPECT_EQ(reading.words[7], "");
  EXPECT_EQ(reading.end, PointKind::EndOfData);
}

TEST(DataFileReader, ReferenceImpedanceMustBeANumber) {
  using Kind = ReferenceImpedanceOutcome::Kind;
  // An empty input is NotANumber and not ReadError, since no read failed. +INF, below, is accepted
  // as a value.
  EXPECT_EQ(readAll("").referenceKind, Kind::NotANumber);
  EXPECT_EQ(readAll("- " + kLegend).referenceKind, Kind::NotANumber);
  EXPECT_EQ(readAll(". " + kLegend).referenceKind, Kind::NotANumber);
  EXPECT_EQ(readAll("+INF " + kLegend).referenceKind, Kind::Value);
}

}  // namespace
}  // namespace zchart
