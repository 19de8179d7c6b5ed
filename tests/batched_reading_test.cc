// The batched reading against the reading a record at a time: whatever the
// text, the block size, the size of the columns and the path, a reader
// that takes batches where it can gives the records, and the end, that a
// reader taking one record at a time gives, and writes nothing outside
// the columns it is handed.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/data_file_reader.h"
#include "input/usual_record_lines.h"
#include "paths/processor_path.h"
#include "support/held_text.h"
#include "support/memory_streams.h"

namespace zchart {
namespace {

struct Records {
  std::vector<std::uint32_t> bits;  // real, imaginary and pen of each record
  PointReadOutcome::Kind end = PointReadOutcome::Kind::EndOfData;
  friend bool operator==(const Records&, const Records&) = default;
};

void add(Records& records, float realPart, float imaginaryPart, std::int16_t penNumber) {
  records.bits.push_back(std::bit_cast<std::uint32_t>(realPart));
  records.bits.push_back(std::bit_cast<std::uint32_t>(imaginaryPart));
  records.bits.push_back(static_cast<std::uint16_t>(penNumber));
}

Records oneAtATime(std::string_view text, std::size_t blockSize) {
  MemorySource source(text, blockSize);
  DataFileReader reader(source, processorPath(InstructionLevel::Plain));
  Records records;
  for (;;) {
    const PointReadOutcome outcome = reader.readPointRecord();
    if (outcome.kind != PointReadOutcome::Kind::Point) {
      records.end = outcome.kind;
      return records;
    }
    add(records, outcome.record.realPart, outcome.record.imaginaryPart, outcome.record.penNumber);
  }
}

// As the run reads: a batch where it can, else one record. The columns sit
// between guard values, which must survive.
Records inBatches(std::string_view text, std::size_t blockSize, std::size_t columnSize, InstructionLevel level) {
  constexpr std::size_t kGuard = 4;
  constexpr float kGuardReal = 1234.5f;
  constexpr std::int16_t kGuardPen = -4321;
  std::vector<float> realParts(columnSize + 2 * kGuard, kGuardReal);
  std::vector<float> imaginaryParts(columnSize + 2 * kGuard, kGuardReal);
  std::vector<std::int16_t> penNumbers(columnSize + 2 * kGuard, kGuardPen);
  const PointColumns columns{std::span(realParts).subspan(kGuard, columnSize),
                             std::span(imaginaryParts).subspan(kGuard, columnSize),
                             std::span(penNumbers).subspan(kGuard, columnSize)};
  MemorySource source(text, blockSize);
  DataFileReader reader(source, processorPath(level));
  Records records;
  for (;;) {
    const std::size_t count = reader.readBufferedPointRecords(columns);
    EXPECT_LE(count, columnSize);
    for (std::size_t i = 0; i < count; ++i) {
      add(records, columns.realParts[i], columns.imaginaryParts[i], columns.penNumbers[i]);
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
      for (const std::size_t place : {i, kGuard + columnSize + i}) {
        EXPECT_EQ(realParts[place], kGuardReal) << "real part written at " << place;
        EXPECT_EQ(imaginaryParts[place], kGuardReal) << "imaginary part written at " << place;
        EXPECT_EQ(penNumbers[place], kGuardPen) << "pen written at " << place;
      }
    }
    if (count > 0) continue;
    const PointReadOutcome outcome = reader.readPointRecord();
    if (outcome.kind != PointReadOutcome::Kind::Point) {
      records.end = outcome.kind;
      return records;
    }
    add(records, outcome.record.realPart, outcome.record.imaginaryPart, outcome.record.penNumber);
  }
}

// Records of every kind the data file allows, usual lines most often, and
// now and then a fault, so that both ends of a reading occur.
std::string randomRecords(std::mt19937& random, int count) {
  const char* const pieces[] = {"0",  "7",     "-12.5", "499.999", ".5",   "5.",    "1e3",      "-0",
                                "+3", "16777217", "1234567.8", "0.000001", "1E-2", "-.25", "12345678", "3.4e38"};
  const char* const blanks[] = {" ", " ", " ", "  ", "\t", " \t ", "\n", "\r\n"};
  const char* const lineEnds[] = {"\n", "\n", "\r\n", " \n", "\n\n", "\r\n\r\n", "\t\n"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> blank(0, std::size(blanks) - 1);
  std::uniform_int_distribution<std::size_t> lineEnd(0, std::size(lineEnds) - 1);
  std::uniform_int_distribution<int> pen(0, 12);
  std::uniform_int_distribution<int> fault(0, 400);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += pieces[piece(random)];
    text += blanks[blank(random)];
    text += pieces[piece(random)];
    text += blanks[blank(random)];
    text += std::to_string(pen(random) - 2);
    text += lineEnds[lineEnd(random)];
    if (fault(random) == 0) text += "x";
  }
  return text;
}

struct Reading {
  InstructionLevel level;
  const char* name;
};
constexpr Reading kReadings[] = {{InstructionLevel::Plain, "a value at a time"},
                                 {InstructionLevel::Avx2, "usual lines whole, where the processor can"}};

TEST(BatchedReading, GivesWhatReadingARecordAtATimeGives) {
  std::mt19937 random(41);
  for (int trial = 0; trial < 300; ++trial) {
    const std::string text = randomRecords(random, trial % 10 == 0 ? 2000 : 40);
    for (const std::size_t blockSize : {std::size_t{64 * 1024}, std::size_t{97}, std::size_t{7}}) {
      const Records expected = oneAtATime(text, blockSize);
      for (const std::size_t columnSize : {std::size_t{1}, std::size_t{5}, std::size_t{512}}) {
        for (const Reading& reading : kReadings) {
          ASSERT_EQ(inBatches(text, blockSize, columnSize, reading.level), expected)
              << reading.name << ", blocks of " << blockSize << ", columns of " << columnSize << ":\n" << text;
        }
      }
    }
  }
}

// The fast readings drop the end pointer: they stop at the NUL after the
// text, as no record may hold it. Behind it lie the read-ahead's bytes,
// here usual lines, which must never be read.
TEST(BatchedReading, StopsAtTheEndOfTheTextWhateverTheReadAheadHolds) {
  constexpr std::string_view kAcceptedLines = "7 8 9\n7 8 9\n7 8 9\n7 8 9\n7 8 9\n7 ";
  const std::string_view text = "1 2 3\n4.5 -6 7\n10 20 3\r\n1 2 3\n";
  LineShapes shapes;
  for (std::size_t size = 0; size <= text.size(); ++size) {
    const std::string_view cut = text.substr(0, size);
    // A record counts once its pen, the byte before its line end, has a
    // byte after it.
    std::size_t complete = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', end + 1)) {
      const std::size_t pen = end - (text[end - 1] == '\r' ? 2 : 1);
      complete += pen + 1 < size;
    }
    const HeldText held(cut, kAcceptedLines);
    for (const InstructionLevel level : {InstructionLevel::Plain, InstructionLevel::Avx2}) {
      const ProcessorPath& reading = processorPath(level);
      if (reading.level != level) continue;
      std::vector<float> realParts(16);
      std::vector<float> imaginaryParts(16);
      std::vector<std::int16_t> penNumbers(16);
      const char* taken = held.first();
      const std::size_t count = reading.readShortRecords(reading.readsLinesWhole ? &shapes : nullptr, taken,
                                                         held.last(), {realParts, imaginaryParts, penNumbers});
      const char* const path = reading.readsLinesWhole ? "lines whole" : "values";
      EXPECT_EQ(count, complete) << path << ", \"" << cut << '"';
      EXPECT_LE(taken, held.last()) << path << ", \"" << cut << '"';
      for (std::size_t i = 0; i < count; ++i) EXPECT_NE(penNumbers[i], 9) << path << ", \"" << cut << '"';
    }
  }
}

}  // namespace
}  // namespace zchart
