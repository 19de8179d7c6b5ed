// Every fast reading against the reading that decides what the data file
// means (ValueScanner's plain readings, a character at a time), on every
// short numeral: each count of digits up to the limit (4, or 6 with
// ZCHART_NUMERAL_DIGITS=6 as ctest -C Long -L long sets it), every digit
// string of that count, every place of the point and none, each sign and
// none, before each white space byte the file allows, and in record lines
// with both line ends. A fast reading must give the authority's bits and
// end, or decline.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/short_number.h"
#include "input/short_record.h"
#include "input/usual_record_lines.h"
#include "input/usual_record_lines_avx2.h"
#include "input/value_scanner.h"
#include "paths/instruction_level.h"
#include "support/held_text.h"
#include "support/memory_streams.h"

namespace zchart {
namespace {

// Numerals in the read-ahead, which no reading may take.
constexpr std::string_view kReadAhead = "1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5 6\n7 ";
constexpr std::string_view kSigns[] = {"", "-", "+"};
constexpr std::string_view kWhiteSpace[] = {" ", "\t", "\n", "\r\n", "\v", "\f", "\r"};

int mostDigits() {
  const char* const digits = std::getenv("ZCHART_NUMERAL_DIGITS");
  return digits ? std::atoi(digits) : 4;
}

// The numerals of one count of digits, one sign and one place of the point
// (the digits' count for none), in order of their digits.
class Numerals {
 public:
  Numerals(std::string_view sign, int digits, int point) : sign_(sign), digits_(digits), point_(point) {
    for (int i = 0; i < digits; ++i) count_ *= 10;
  }
  std::size_t count() const { return count_; }
  std::string operator[](std::size_t index) const {
    char digits[8];
    for (int place = digits_ - 1; place >= 0; --place, index /= 10) digits[place] = static_cast<char>('0' + index % 10);
    std::string numeral(sign_);
    for (int place = 0; place < digits_; ++place) {
      if (place == point_) numeral += '.';
      numeral += digits[place];
    }
    if (point_ == digits_) numeral += '.';
    return numeral;
  }
  // Every place of the point, then none.
  static int places(int digits) { return digits + 2; }

 private:
  std::string_view sign_;
  int digits_;
  int point_;  // digits_ + 1 for none
  std::size_t count_ = 1;
};

std::string hexBits(std::uint32_t bits) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(bits >> shift) & 0xF];
  return text;
}

// A text of pieces whose starts are kept.
struct Pieces {
  std::string text;
  std::vector<std::size_t> starts;
  void add(std::string_view piece) {
    starts.push_back(text.size());
    text.append(piece);
  }
};

// How often each fast reading gave a value rather than declining.
struct Taken {
  std::size_t tried = 0;
  std::size_t eightBytes = 0;
  std::size_t characters = 0;
  std::size_t integers = 0;
  std::size_t byValues = 0;
  std::size_t wholeLines = 0;
};

// Each numeral then `separator`, read by the authority in turn and by each
// fast reading at its place. Fails at the first disagreement.
void checkValues(const Numerals& numerals, std::string_view separator, bool integers, Taken& taken) {
  Pieces pieces;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < numerals.count(); ++i) {
    const std::string numeral = numerals[i];
    pieces.add(numeral);
    pieces.text.append(separator);
    lengths.push_back(numeral.size());
  }
  // The end of the input is no part of this comparison.
  pieces.text.append("x");
  const HeldText held(pieces.text, kReadAhead);
  MemorySource source(pieces.text);
  ValueScanner authority(source);
  for (std::size_t i = 0; i < pieces.starts.size(); ++i) {
    const char* const first = held.first() + pieces.starts[i];
    const std::string_view numeral(first, lengths[i]);
    ++taken.tried;
    if (integers) {
      const std::optional<std::int16_t> plain = authority.readIntegerPlainly();
      ASSERT_TRUE(plain) << '"' << numeral << '"';
      ASSERT_EQ(authority.peek(), static_cast<unsigned char>(separator[0])) << '"' << numeral << '"';
      const auto fast = scanShortInteger(first, held.last());
      if (fast.end) {
        ++taken.integers;
        ASSERT_EQ(fast.end - first, static_cast<std::ptrdiff_t>(numeral.size())) << '"' << numeral << '"';
        ASSERT_EQ(fast.value, *plain) << '"' << numeral << '"';
      }
      continue;
    }
    const std::optional<float> plain = authority.readRealPlainly();
    ASSERT_TRUE(plain) << '"' << numeral << '"';
    ASSERT_EQ(authority.peek(), static_cast<unsigned char>(separator[0])) << '"' << numeral << '"';
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(*plain);
    const ShortValue<float> fast[] = {scanShortReal(first, held.last()),
                                      detail::scanShortRealByCharacters(first, held.last())};
    for (const ShortValue<float>& value : fast) {
      if (!value.end) continue;
      ++(&value == &fast[0] ? taken.eightBytes : taken.characters);
      const char* const which = &value == &fast[0] ? "eight bytes at a time" : "a character at a time";
      ASSERT_EQ(value.end - first, static_cast<std::ptrdiff_t>(numeral.size())) << which << ", \"" << numeral << '"';
      ASSERT_EQ(hexBits(std::bit_cast<std::uint32_t>(value.value)), hexBits(bits)) << which << ", \"" << numeral << '"';
    }
  }
}

class SyntaxAuthority : public testing::Test {
 protected:
  static void forEachNumerals(bool withPoints, const std::function<void(const Numerals&)>& check) {
    for (int digits = 1; digits <= mostDigits(); ++digits) {
      for (const std::string_view sign : kSigns) {
        for (int point = withPoints ? 0 : digits + 1; point <= digits + 1; ++point) {
          check(Numerals(sign, digits, point));
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
};

// Each fast reading takes most of them, so the comparison means something.
TEST_F(SyntaxAuthority, FastReadingsOfRealsGiveWhatThePlainReadingGives) {
  Taken taken;
  for (const std::string_view separator : kWhiteSpace) {
    forEachNumerals(true, [&](const Numerals& numerals) { checkValues(numerals, separator, false, taken); });
  }
  EXPECT_GT(taken.eightBytes, taken.tried / 2);
  EXPECT_GT(taken.characters, taken.tried / 2);
}

TEST_F(SyntaxAuthority, FastReadingsOfIntegersGiveWhatThePlainReadingGives) {
  Taken taken;
  for (const std::string_view separator : kWhiteSpace) {
    forEachNumerals(false, [&](const Numerals& numerals) { checkValues(numerals, separator, true, taken); });
  }
  EXPECT_GT(taken.integers, taken.tried / 2);
}

// The record lines with each numeral as the real part, and then as the
// imaginary part, among partners of every kind: the lines' separators and
// line ends go round in turn. Each record is read by the authority, a
// value at a time and, where the processor can, a line at a time.
void checkLines(const Numerals& numerals, bool numeralIsReal, Taken& taken) {
  constexpr std::string_view kPartners[] = {"-1.5", "7", "0.25", "-1234567", "1e2", "+3"};
  constexpr std::string_view kBetween[] = {" ", " ", "\t", "  "};
  constexpr std::string_view kLineEnds[] = {"\n", "\r\n"};
  Pieces pieces;
  std::vector<std::size_t> penEnds;
  std::vector<std::size_t> lineEnds;
  for (std::size_t i = 0; i < numerals.count(); ++i) {
    const std::string numeral = numerals[i];
    const std::string_view partner = kPartners[i % std::size(kPartners)];
    const std::string_view between = kBetween[i % std::size(kBetween)];
    pieces.add(numeralIsReal ? std::string_view(numeral) : partner);
    pieces.text.append(between).append(numeralIsReal ? partner : std::string_view(numeral)).append(between);
    pieces.text += static_cast<char>('0' + i % 10);
    penEnds.push_back(pieces.text.size());
    pieces.text.append(kLineEnds[i / 3 % 2]);
    lineEnds.push_back(pieces.text.size());
  }
  pieces.text.append("x");
  const HeldText held(pieces.text, kReadAhead);
  MemorySource source(pieces.text);
  ValueScanner authority(source);
  static const auto shapes = std::make_unique<LineShapes>();
  const bool readsLines = processorInstructionLevel() >= InstructionLevel::Avx2;
  for (std::size_t i = 0; i < pieces.starts.size(); ++i) {
    const char* const first = held.first() + pieces.starts[i];
    const std::string_view line(first, lineEnds[i] - pieces.starts[i]);
    ++taken.tried;
    const std::optional<float> realPart = authority.readRealPlainly();
    const std::optional<float> imaginaryPart = authority.readRealPlainly();
    const std::optional<std::int16_t> penNumber = authority.readIntegerPlainly();
    ASSERT_TRUE(realPart && imaginaryPart && penNumber) << '"' << line << '"';
    const auto same = [&](const ShortRecord& record) {
      return std::bit_cast<std::uint32_t>(record.realPart) == std::bit_cast<std::uint32_t>(*realPart) &&
             std::bit_cast<std::uint32_t>(record.imaginaryPart) == std::bit_cast<std::uint32_t>(*imaginaryPart) &&
             record.penNumber == *penNumber;
    };
    const ShortRecord byValues = scanShortRecordByValues(first, held.last());
    if (byValues.end) {
      ++taken.byValues;
      ASSERT_EQ(byValues.end, held.first() + penEnds[i]) << "a value at a time, \"" << line << '"';
      ASSERT_TRUE(same(byValues)) << "a value at a time, \"" << line << '"';
    }
#if ZCHART_CARRIES_WIDE_PATHS
    if (!readsLines) continue;
    const ShortRecord wholeLine = scanUsualRecordLine(*shapes, first);
    if (wholeLine.end) {
      ++taken.wholeLines;
      ASSERT_EQ(wholeLine.end, held.first() + lineEnds[i]) << "a line at a time, \"" << line << '"';
      ASSERT_TRUE(same(wholeLine)) << "a line at a time, \"" << line << '"';
    }
#else
    static_cast<void>(readsLines);
#endif
  }
}

// Half the lines have single blanks between their values, and a third of
// those partners that the line reading takes.
TEST_F(SyntaxAuthority, FastReadingsOfRecordLinesGiveWhatThePlainReadingGives) {
  Taken taken;
  for (const bool numeralIsReal : {true, false}) {
    forEachNumerals(true, [&](const Numerals& numerals) { checkLines(numerals, numeralIsReal, taken); });
  }
  EXPECT_GT(taken.byValues, taken.tried / 2);
  if (processorInstructionLevel() >= InstructionLevel::Avx2) {
    EXPECT_GT(taken.wholeLines, taken.tried / 10);
  }
}

}  // namespace
}  // namespace zchart
