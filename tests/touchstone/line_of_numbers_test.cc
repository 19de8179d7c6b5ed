#include "touchstone/line_of_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "touchstone/byte_kinds.h"
#include "touchstone/decimal_number.h"

namespace zchart::touchstone {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Byte by byte, what each reading of kinds must give.
ByteKinds kindsOneByOne(std::string_view bytes) {
  ByteKinds kinds;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c >= '0' && c <= '9') kinds.digits |= bit;
    else if (c == '.') kinds.points |= bit;
    else if (c == '+' || c == '-') kinds.signs |= bit;
    else if (c == 'e' || c == 'E') kinds.exponents |= bit;
    else if (!isBlank(c)) kinds.others |= bit;
  }
  return kinds;
}

// `bytes` where no byte after them is readable, that the sanitizer sees a
// read past them: a string's terminator would be.
std::vector<char> exactCopy(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

using KindsReading = ByteKinds (*)(const char*, std::size_t);

std::vector<std::pair<const char*, KindsReading>> kindsReadings() {
  std::vector<std::pair<const char*, KindsReading>> readings{{"portable", byteKindsPortable}};
#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)
  readings.emplace_back("SSE2", byteKindsSse2);
#endif
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  if (kMachineHasAvx2) readings.emplace_back("AVX2", byteKindsAvx2);
#endif
  return readings;
}

// Every byte value at every place, with other bytes past the count that
// must not count.
TEST(ByteKinds, EachReadingGivesEachBytesKind) {
  std::mt19937 random(7);
  const std::string_view alphabet = "0123456789.+-eE \t\v\f\n\r,/:dD!#x\x1a\x80\xae\xb0\xe5\xff";
  for (const auto& [name, reading] : kindsReadings()) {
    SCOPED_TRACE(name);
    for (std::size_t count = 0; count <= 64; ++count) {
      for (int round = 0; round < 200; ++round) {
        std::string bytes(count + kByteKindsReadPast, '\0');
        for (char& c : bytes) c = round < 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        if (round == 0) {
          // Every byte value somewhere among the rounds.
          for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(count * 4 + i);
        }
        const ByteKinds expected = kindsOneByOne(std::string_view(bytes).substr(0, count));
        const ByteKinds kinds = reading(exactCopy(bytes).data(), count);
        ASSERT_EQ(kinds.digits, expected.digits) << count;
        ASSERT_EQ(kinds.points, expected.points) << count;
        ASSERT_EQ(kinds.signs, expected.signs) << count;
        ASSERT_EQ(kinds.exponents, expected.exponents) << count;
        ASSERT_EQ(kinds.others != 0, expected.others != 0) << count;
      }
    }
  }
}

bool isOfNumbers(char c) { return (c >= '+' && c <= '9') || c == 'e' || c == 'E'; }

using WordsReading = WordBytes (*)(const char*, std::size_t);

std::vector<std::pair<const char*, WordsReading>> wordsReadings() {
  std::vector<std::pair<const char*, WordsReading>> readings{{"portable", wordBytesPortable}};
#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)
  readings.emplace_back("SSE2", wordBytesSse2);
#endif
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  if (kMachineHasAvx2) readings.emplace_back("AVX2", wordBytesAvx2);
#endif
  return readings;
}

// Every byte value but LF at every place, with other bytes past the count
// that must not count.
TEST(WordBytes, EachReadingGivesEachBytesWordAndWhetherItIsUnusual) {
  std::mt19937 random(11);
  const std::string_view alphabet = "0123456789.+-eE \t\v\f\r,/:*dD!#x\x1a\x80\xab\xb0\xe5\xff";
  for (const auto& [name, reading] : wordsReadings()) {
    SCOPED_TRACE(name);
    for (std::size_t count = 0; count <= 64; ++count) {
      for (int round = 0; round < 200; ++round) {
        std::string bytes(count + kByteKindsReadPast, '\n');
        for (std::size_t i = 0; i < count; ++i) {
          char c = round < 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
          // Every byte value somewhere among the rounds.
          if (round == 0) c = static_cast<char>(count * 4 + i);
          bytes[i] = c == '\n' ? ' ' : c;
        }
        WordBytes expected;
        for (std::size_t i = 0; i < count; ++i) {
          if (isBlank(bytes[i])) continue;
          expected.inWord |= std::uint64_t{1} << i;
          if (!isOfNumbers(bytes[i])) expected.unusual |= std::uint64_t{1} << i;
        }
        const WordBytes words = reading(exactCopy(bytes).data(), count);
        ASSERT_EQ(words.inWord, expected.inWord) << count;
        ASSERT_EQ(words.unusual, expected.unusual) << count;
      }
    }
  }
}

// The words of `line` split at blanks, as offsets.
std::vector<std::pair<std::size_t, std::size_t>> wordsOf(std::string_view line) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  for (std::size_t at = 0; at < line.size();) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    words.emplace_back(start, at);
  }
  return words;
}

// What read() must say: a line short enough, all of whose words are
// plain numbers, none with an exponent of three digits or more, and no
// exponent at all in a line long enough to hold a number beyond double
// range.
bool isCertainlyPlain(std::string_view line) {
  static const std::regex plainNumber("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]{1,2})?");
  if (line.size() > LineOfNumbers::kMaxLength) return false;
  bool anyExponent = false;
  for (const auto& [start, end] : wordsOf(line)) {
    const std::string word(line.substr(start, end - start));
    if (!std::regex_match(word, plainNumber)) return false;
    anyExponent = anyExponent || word.find_first_of("eE") != std::string::npos;
  }
  return !anyExponent || line.size() <= 209;
}

using LineReading = bool (LineOfNumbers::*)(const char*, std::size_t);

// The line's check, and its bounds alone, by each sorting of bytes this
// machine runs.
std::vector<std::pair<const char*, LineReading>> lineReadings() {
  std::vector<std::pair<const char*, LineReading>> readings{{"without AVX2", &LineOfNumbers::readWithoutAvx2}};
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  if (kMachineHasAvx2) readings.emplace_back("AVX2", &LineOfNumbers::readWithAvx2);
#endif
  return readings;
}

std::vector<std::pair<const char*, LineReading>> boundsReadings() {
  std::vector<std::pair<const char*, LineReading>> readings{
      {"bounds without AVX2", &LineOfNumbers::readBoundsWithoutAvx2}};
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  if (kMachineHasAvx2) readings.emplace_back("bounds with AVX2", &LineOfNumbers::readBoundsWithAvx2);
#endif
  return readings;
}

// The words `numbers` found are `words`, each from its start to its end.
void expectWords(const LineOfNumbers& numbers, const std::vector<std::pair<std::size_t, std::size_t>>& words) {
  ASSERT_EQ(numbers.wordCount(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(numbers.wordStart(i), words[i].first) << i;
    ASSERT_EQ(numbers.wordEnd(words[i].first), words[i].second) << i;
    if (i > 0) {
      ASSERT_EQ(numbers.nextWordStart(words[i - 1].second), words[i].first) << i;
    }
  }
}

// Reads `line` as the token stream does, with bytes to read past its end,
// and checks the answer and the words against the reference: of the
// bounds alone, and of each check.
void expectAsReference(const std::string& line) {
  SCOPED_TRACE(testing::PrintToString(line));
  std::string padded = line + "\n" + std::string(LineOfNumbers::kReadPast, '7');
  LineOfNumbers numbers;
  const auto words = wordsOf(line);
  const bool bounded = line.size() <= LineOfNumbers::kMaxLength &&
                       std::all_of(line.begin(), line.end(), [](char c) { return isBlank(c) || isOfNumbers(c); });
  for (const auto& [name, reading] : boundsReadings()) {
    SCOPED_TRACE(name);
    ASSERT_EQ((numbers.*reading)(padded.data(), line.size()), bounded);
    if (bounded) {
      ASSERT_NO_FATAL_FAILURE(expectWords(numbers, words));
    }
  }
  const bool expected = isCertainlyPlain(line);
  for (const auto& [name, reading] : lineReadings()) {
    SCOPED_TRACE(name);
    ASSERT_EQ((numbers.*reading)(padded.data(), line.size()), expected);
    if (!expected) continue;
    ASSERT_NO_FATAL_FAILURE(expectWords(numbers, words));
    for (std::size_t i = 0; i < words.size(); ++i) {
      // What the line's check takes for certain, the general reading takes.
      ASSERT_TRUE(parseDecimalNumber(std::string_view(line).substr(words[i].first, words[i].second - words[i].first)));
    }
  }
}

TEST(LineOfNumbers, TakesPlainNumbersAndNothingElse) {
  const std::vector<std::string> lines = {
      // The forms of a file.
      "0.001 -0.457245211 0.496980753 -0.0729176028", "1 0.5 90", "+1.5E-3 -.5e+0 5.", "  1\t0.1\v0.2\f",
      "1.000000000E+09 -9.69E-01 1.5e3 2e-5 7E0", "0 -0 +0 .0 0. 00", "",
      // A word's shape.
      ".", "+", "-", "+.", "-.e5", ".e5", "e5", "E", "1e", "1e+", "1e-", "+e5", "1.2.3", "1..2", "--1", "+-1", "1-",
      "1+2", "1e5e5", "1e5.0", "1e+-5", "1.e5", "5.e+05", "1e5 .", ". 1", "1 e5", "1e 5", "0x10", "1,5", "inf",
      "12345678x", "-", "1e05", "1e123", "1e-999", "1e+99", "-.5E-12",
      // Bytes that need a word's care.
      "1 2\r", "1 ! comment", "1 #", "1 [", "1\x1a", "1 \x80", "1 2\xb0", "1 2\xae", "1!", "1\x1a 2", "1 2,3/4",
  };
  for (const std::string& line : lines) expectAsReference(line);
  // Lengths at the chunks' ends, and at the longest line with exponents.
  for (const std::size_t length : {62, 63, 64, 65, 66, 127, 128, 129, 191, 192, 208, 209, 210, 254, 255, 256, 300}) {
    for (const std::string_view tail : {"", "1", " 1", "1.", " .5", "1e5", "e5", "+", " 1e-5", "-"}) {
      std::string line(length > tail.size() ? length - tail.size() : 0, '9');
      for (std::size_t i = 10; i < line.size(); i += 11) line[i] = ' ';
      line += tail;
      expectAsReference(line);
    }
  }
}

// A word at every place about the chunks' borders, with words after it,
// that what one chunk leaves of a number the next one judges.
TEST(LineOfNumbers, JudgesNumbersAcrossChunks) {
  for (const std::string_view word : {"1e5", "1e+55", "1e-555", "1e555", "1e", "1e+", "1e5.", "1e5e5", "1.e5", ".e5",
                                      "+.5", "+.", "1..2", "1.2.3", "12-3", "-5e-05"}) {
    for (const std::size_t border : {64, 128, 192}) {
      for (std::size_t at = border - 6; at <= border + 2; ++at) {
        std::string line(at, '9');
        for (std::size_t i = 7; i + 1 < at; i += 8) line[i] = ' ';
        line.back() = ' ';
        line.append(word).append(" 1 .5 -2. 3");
        expectAsReference(line);
      }
    }
  }
}

TEST(LineOfNumbers, RandomLinesReadAsTheReference) {
  std::mt19937 random(32);
  const std::string_view bytes = "0123456789.+-eE";
  const std::string_view blanks = " \t\v\f";
  const std::string_view others = "x,\r!\x80";
  for (int round = 0; round < 100000; ++round) {
    std::string line;
    const auto words = random() % 12;
    for (unsigned word = 0; word < words; ++word) {
      line.append(1 + random() % 2, blanks[random() % 4 < 3 ? 0 : random() % blanks.size()]);
      if (random() % 2 == 0) {
        // A word of random number bytes.
        for (auto length = 1 + random() % 6; length > 0; --length) line += bytes[random() % bytes.size()];
      } else {
        // A number of a file's usual form.
        if (random() % 2 == 0) line += "+-"[random() % 2];
        for (auto digits = random() % 12; digits > 0; --digits) line += static_cast<char>('0' + random() % 10);
        line += '.';
        for (auto digits = random() % 12; digits > 0; --digits) line += static_cast<char>('0' + random() % 10);
        if (random() % 3 == 0) line += "e-0" + std::to_string(random() % 10);
      }
      if (random() % 64 == 0) line += others[random() % others.size()];
    }
    expectAsReference(line);
  }
}

}  // namespace
}  // namespace zchart::touchstone
