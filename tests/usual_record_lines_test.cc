// The whole-line reading of usual record lines against the reading a value
// at a time: wherever the line reading gives a record, the other gives the
// same values, and the line reading ends past the line end that follows.
#include "input/usual_record_lines.h"
#include "input/usual_record_lines_avx2.h"
#include "paths/instruction_level.h"

#include <gtest/gtest.h>

#if ZCHART_CARRIES_WIDE_PATHS

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/held_text.h"

namespace zchart {
namespace {

// What a line is made of, in the read-ahead, which must not count.
constexpr std::string_view kLines = "7 8\n-1.5 2 3\n4 5 6\n12 34 5\r\n9 9 ";

enum class Outcome { Agreed, Declined, Disagreed };

struct Comparison {
  Outcome outcome;
  std::string description;
};

std::string describe(const ShortRecord& record, const char* first) {
  std::string text;
  if (!record.end) return text.append("undecided");
  return text.append("end ")
      .append(std::to_string(record.end - first))
      .append(", bits ")
      .append(std::to_string(std::bit_cast<std::uint32_t>(record.realPart)))
      .append(" ")
      .append(std::to_string(std::bit_cast<std::uint32_t>(record.imaginaryPart)))
      .append(", pen ")
      .append(std::to_string(record.penNumber));
}

// Shared by every comparison, as a reader shares them over a file, so that
// shapes of earlier lines stand in the cache and collide.
LineShapes& lineShapes() {
  static const auto shapes = std::make_unique<LineShapes>();
  return *shapes;
}

Comparison compare(std::string_view text) {
  const HeldText held(text, kLines);
  const ShortRecord line = scanUsualRecordLine(lineShapes(), held.first());
  if (!line.end) return {Outcome::Declined, {}};
  ShortRecord byValues = scanShortRecordByValues(held.first(), held.last());
  if (byValues.end) {
    // The line end after the pen, which the line reading also takes.
    const auto rest = std::string_view(held.first(), held.last()).substr(byValues.end - held.first());
    byValues.end += rest.starts_with("\r\n") ? 2 : rest.starts_with("\n") ? 1 : 0;
  }
  const std::string lines = describe(line, held.first());
  const std::string values = describe(byValues, held.first());
  if (lines == values) return {Outcome::Agreed, {}};
  std::string description = std::string("\"").append(text).append("\": lines ").append(lines);
  return {Outcome::Disagreed, description.append(", values ").append(values)};
}

class UsualRecordLines : public testing::Test {
 protected:
  void SetUp() override {
    if (processorInstructionLevel() < InstructionLevel::Avx2) GTEST_SKIP() << "this processor reads a value at a time";
  }
};

TEST_F(UsualRecordLines, AreReadWholeAsValuesReadThem) {
  const char* const usual[] = {
      "272.2 -181.04 2\n", "147 242.5 7\n1 2 3\n", "0 0 0\r\n", "-0 -0.000 1\n", "-499.999 -0.001 8\n",
      "1234567 -1.234567 9\r\n", "1677721 .0000001 1\n", ".5 5. 3\n", "-.5 -5. 4\n", "0000001 -123456. 5\r\n",
      "3.25 16777.21 2\n",
  };
  for (const char* text : usual) {
    const Comparison comparison = compare(text);
    EXPECT_EQ(comparison.outcome, Outcome::Agreed) << text << comparison.description;
  }
}

TEST_F(UsualRecordLines, DeclineWhatIsNotAUsualLine) {
  const char* const unusual[] = {
      "1e5 2 3\n",          "1\t2 3\n",           "1  2 3\n",          " 1 2 3\n",          "+1 2 3\n",
      "1 +2 3\n",           "123456789 1 1\n",    "1 -123456789 1\n",  "16777217 1 1\n",    "1 2 34\n",
      "1 2 3 \n",           "1 2 3",              "1 2 3x\n",          "1 2 -3\n",          "1..5 2 3\n",
      "1.2.3 4 5\n",        ". 1 2\n",            "1 -. 2\n",          "--1 2 3\n",         "1-2 3 4\n",
      "1 2\n3\n",           "\n1 2 3\n",          "1 2 3\x1a",         "99999999 1 1\n",    "INF 1 2\n",
      "1234567890.123456 1234567890.123456 1\n", "12345678 1 1\n", "1 2 3\r",
      "1 2 3\r\r\n",
  };
  for (const char* text : unusual) {
    EXPECT_EQ(compare(text).outcome, Outcome::Declined) << text;
  }
}

// A usual line, drawn at random: up to eight bytes after an optional minus
// for each real, perhaps a point anywhere among them.
std::string randomUsualLine(std::mt19937& random) {
  std::uniform_int_distribution<int> length(1, 8);
  std::uniform_int_distribution<int> digit(0, 9);
  std::bernoulli_distribution coin;
  std::string line;
  for (int part = 0; part < 2; ++part) {
    if (coin(random)) line += '-';
    const int bytes = length(random);
    const int point = std::uniform_int_distribution<int>(0, 2 * bytes)(random);
    for (int i = 0; i < bytes; ++i) line += i == point ? '.' : static_cast<char>('0' + digit(random));
    line += ' ';
  }
  line += static_cast<char>('0' + digit(random));
  line += coin(random) ? "\n" : "\r\n";
  return line;
}

// Usual lines with a byte or two changed, followed by another line, each
// tried at every length so that each also ends at the end of the text.
TEST_F(UsualRecordLines, ReadChangedLinesAsValuesReadThem) {
  const std::string_view alphabet = "0123456789.-+ \n\r\teE\x1a\xb0";
  std::mt19937 random(29);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> changes(0, 2);
  int agreed = 0;
  int declined = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string text = randomUsualLine(random);
    for (int n = changes(random); n > 0; --n) {
      text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random)] = alphabet[pick(random)];
    }
    text += randomUsualLine(random);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      const Comparison comparison = compare(std::string_view(text).substr(0, size));
      ASSERT_NE(comparison.outcome, Outcome::Disagreed) << comparison.description;
      ++(comparison.outcome == Outcome::Agreed ? agreed : declined);
    }
  }
  // Both outcomes must occur for the comparison to mean anything.
  EXPECT_GT(agreed, 100000);
  EXPECT_GT(declined, 100000);
}

}  // namespace
}  // namespace zchart

#endif
