/*
 * Feeds short texts to a ValueScanner through an in-memory source and checks three things after a
 * read: the value, the character that comes next and whether the end of the input was reached.
 * Tables of texts drive the real and integer suites, while words, Ctrl-Z, very long numbers and
 * failing input have tests of their own. Nearly all of them run under forEachBlockSize, which
 * repeats a case with a fresh source and scanner for each block size. A last comparison on random
 * texts sets the readings from whole blocks against those from single bytes.
 */
#include "input/value_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "support/case_names.h"
#include "support/memory_streams.h"

namespace zchart {
namespace {

constexpr int kEnd = CharacterStream::kEnd;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// What a read leaves behind: the character for the next read and whether
// the end of the input was reached.
struct After {
  // As peek() gives it, so it can be kEnd even where endReached is false: "+INF" is complete at
  // its third letter, and only the peek afterwards finds that nothing follows.
  int next;
  bool endReached;
};

// Every case is read whole and also one byte per block, so that no rule
// depends on where a block ends.
template <typename Read>
void forEachBlockSize(std::string_view text, Read read) {
  // The longest text in these tests is a little over 4000 characters, so 64 KiB always holds a
  // text in one block. Source and scanner are made anew for each size because a scanner that has
  // read the text cannot start over.
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{64 * 1024}}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    MemorySource source(text, blockSize);
    ValueScanner scanner(source);
    read(scanner);
  }
}

// The flag has to be asked for before the peek. Peeking may itself run into the end, and a row
// such as "+INF", which expects kEnd next but the end not yet reached, could then no longer tell
// the two states apart.
void expectAfter(ValueScanner& scanner, After after) {
  EXPECT_EQ(scanner.endReached(), after.endReached);
  EXPECT_EQ(scanner.peek(), after.next);
}

// An empty value means that the read must fail. The state afterwards is given for failures too,
// since it shows how many characters a refused number has used up.
struct RealCase {
  std::string text;
  std::optional<float> value;
  After after;
};

// GoogleTest finds this by argument-dependent lookup and would otherwise dump the bytes of the
// struct. PrintToString escapes line ends and control characters, so they stay visible in a
// report.
void PrintTo(const RealCase& row, std::ostream* os) { *os << testing::PrintToString(row.text); }

class RealNumbers : public testing::TestWithParam<RealCase> {};

// GoogleTest needs a different name for each case of a suite, so the index is passed along with
// the text.
std::string realCaseName(const testing::TestParamInfo<RealCase>& info) {
  return caseName(info.index, info.param.text);
}

TEST_P(RealNumbers, ReadAsSinglePrecision) {
  const RealCase& row = GetParam();
  forEachBlockSize(row.text, [&](ValueScanner& scanner) {
    const auto value = scanner.readReal();
    // A failed ASSERT leaves only the lambda, so the other block size is still tried. Past this
    // line both optionals are filled or both are empty, which is why testing one of them is enough
    // before reading both.
    ASSERT_EQ(value.has_value(), row.value.has_value()) << row.text;
    if (value) {
      // A NaN is unequal even to itself, so it is recognised by isnan and its sign is compared
      // separately.
      if (std::isnan(*row.value)) {
        EXPECT_TRUE(std::isnan(*value));
        EXPECT_EQ(std::signbit(*value), std::signbit(*row.value));
      } else {
        EXPECT_EQ(*value, *row.value) << std::hexfloat << *value;
        // Needed besides the equality above, because 0.0f == -0.0f holds and a lost minus in "-0"
        // would go unnoticed.
        EXPECT_EQ(std::signbit(*value), std::signbit(*row.value));
      }
    }
    expectAfter(scanner, row.after);
  });
}

// White space before a number is skipped, but the character that ends it stays for the next read.
// An exponent letter and its sign are used up even if no digit follows: "5e+x" gives 5 and leaves
// 'x', not 'e'. A second point or a sign after digits ends the number, so "20-30" gives 20 and
// leaves '-'.
INSTANTIATE_TEST_SUITE_P(Forms, RealNumbers, testing::Values(
    RealCase{"1e5", 100000.0f, {kEnd, true}},
    RealCase{"1E+05 ", 100000.0f, {' ', false}},
    RealCase{".5e-1\n", 0.05f, {'\n', false}},
    RealCase{"5.", 5.0f, {kEnd, true}},
    RealCase{"  \t\r\n13.2 ", 0x1.a66666p+3f, {' ', false}},
    RealCase{"-0", -0.0f, {kEnd, true}},
    RealCase{"007.50", 7.5f, {kEnd, true}},
    RealCase{"20-30", 20.0f, {'-', false}},
    RealCase{"1.2.3", 1.2f, {'.', false}},
    RealCase{"1,5", 1.0f, {',', false}},
    RealCase{"5e x", 5.0f, {' ', false}},
    RealCase{"5ex", 5.0f, {'x', false}},
    RealCase{"5e+x", 5.0f, {'x', false}},
    RealCase{"5e", 5.0f, {kEnd, true}},
    RealCase{"2\r3", 2.0f, {'\r', false}}), realCaseName);

// These forms need a sign and capital letters. The read stops right after the third letter without
// looking further, so "+INFINITY" leaves the second 'I', and "+INF" has not yet reached the end.
// On a mismatch the letters that did match are gone: "+IN5" fails with '5' next.
INSTANTIATE_TEST_SUITE_P(SpecialValues, RealNumbers, testing::Values(
    RealCase{"+INF", kInfinity, {kEnd, false}},
    RealCase{"-INF ", -kInfinity, {' ', false}},
    RealCase{"+NAN", std::numeric_limits<float>::quiet_NaN(), {kEnd, false}},
    RealCase{"-NAN", -std::numeric_limits<float>::quiet_NaN(), {kEnd, false}},
    RealCase{"+INFINITY", kInfinity, {'I', false}},
    RealCase{"INF", std::nullopt, {'I', false}},
    RealCase{"+inf", std::nullopt, {'i', false}},
    RealCase{"+IN5", std::nullopt, {'5', false}},
    RealCase{"-NA", std::nullopt, {kEnd, true}}), realCaseName);

// At least one digit is required before or after the point, and an exponent does not make up for
// it: "-.e5" fails at the 'e'. The sign must touch the number, so "- 5" fails at the space. A sign
// or point already read is not put back.
INSTANTIATE_TEST_SUITE_P(NoNumber, RealNumbers, testing::Values(
    RealCase{"", std::nullopt, {kEnd, true}},
    RealCase{" \n\t", std::nullopt, {kEnd, true}},
    RealCase{"+", std::nullopt, {kEnd, true}},
    RealCase{"- 5", std::nullopt, {' ', false}},
    RealCase{".", std::nullopt, {kEnd, true}},
    RealCase{".x", std::nullopt, {'x', false}},
    RealCase{"-.e5", std::nullopt, {'e', false}},
    RealCase{"abc", std::nullopt, {'a', false}},
    RealCase{"e5", std::nullopt, {'e', false}}), realCaseName);

// The limits of the value, boundary by boundary.
INSTANTIATE_TEST_SUITE_P(Limits, RealNumbers, testing::Values(
    RealCase{"0e99999", 0.0f, {kEnd, true}},
    RealCase{"-0.000e-99999", -0.0f, {kEnd, true}},
    RealCase{"1e4933", kInfinity, {kEnd, true}},
    RealCase{"-1e4932", -kInfinity, {kEnd, true}},
    RealCase{"2e4932", kInfinity, {kEnd, true}},
    RealCase{"0.0001e4933", kInfinity, {kEnd, true}},
    RealCase{"100000e-4933", 0.0f, {kEnd, true}},
    RealCase{"1e-4932", 0.0f, {kEnd, true}},
    RealCase{"3.5e38", kInfinity, {kEnd, true}},
    RealCase{"1e39", kInfinity, {kEnd, true}},
    RealCase{"340282366920938463463374607431768211456", kInfinity, {kEnd, true}},
    RealCase{"340282366920938463463374607431768211455.9", 0x1.fffffep127f, {kEnd, true}},
    RealCase{"3.4028236e38", 0x1.fffffep127f, {kEnd, true}},
    RealCase{"-340282356779733661637539395458142568448", -0x1.fffffep127f, {kEnd, true}},
    // The top binade truncates where nearest would round up...
    RealCase{"170141198672276434470440121676322570240", 0x1p127f, {kEnd, true}},
    // ...and below it a tie still goes to even.
    RealCase{"170141178389866830818769697729071284224", 0x1p127f, {kEnd, true}},
    RealCase{"3.40282347e38", 0x1.fffffep127f, {kEnd, true}},
    RealCase{"1e-46", 0.0f, {kEnd, true}},
    RealCase{"1e-45", 0.0f, {kEnd, true}},
    RealCase{"-1.4e-45", -0.0f, {kEnd, true}},
    RealCase{"1.5e-45", 0x1p-149f, {kEnd, true}},
    RealCase{"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-45",
             0x1p-149f, {kEnd, true}},
    RealCase{"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203124999e-45",
             0.0f, {kEnd, true}},
    RealCase{"2.1e-45", 0x1p-149f, {kEnd, true}},
    RealCase{"2.2e-45", 0x1p-148f, {kEnd, true}},
    RealCase{"1.1754942e-38", 0x1.fffffcp-127f, {kEnd, true}},
    RealCase{"1.17549435e-38", 0x1p-126f, {kEnd, true}}), realCaseName);

// Numbers far longer than the digits kept must still round as their exact
// value does.
TEST(RealNumbers, LongTextsRoundExactly) {
  // In the second row the 1 stands at place 4001 after the point, and 10^-4001 times 10^4002 is
  // 10. So neither the zeros nor the exponent may be cut short before they are combined. The ties
  // lie between 16777216 and 16777218, the latter being 0x1.000002p24f.
  const std::string zeros(4000, '0');
  const struct {
    std::string text;
    float value;
  } rows[] = {
      {"1" + zeros + "e-4000", 1.0f},
      {"0." + zeros + "1e4002", 10.0f},
      // 2^24 + 1 is a tie: even goes down, any later nonzero digit goes up.
      {"16777217." + zeros, 0x1p24f},
      {"16777217." + zeros + "1", 0x1.000002p24f},
      {"16777216.99999999999999999999999999999999999999999999999999" + zeros, 0x1p24f},
      {"16777217" + std::string(300, '7') + "e-300", 0x1.000002p24f},
  };
  for (const auto& row : rows) {
    forEachBlockSize(row.text, [&](ValueScanner& scanner) {
      // An empty optional never equals a float, so a refused number fails here as well. The
      // message shows 60 characters only, since some texts run to thousands.
      EXPECT_EQ(scanner.readReal(), row.value) << row.text.substr(0, 60);
      EXPECT_TRUE(scanner.endReached());
    });
  }
}

struct IntegerCase {
  std::string text;
  std::optional<std::int16_t> value;
  After after;
};

void PrintTo(const IntegerCase& row, std::ostream* os) { *os << testing::PrintToString(row.text); }

class Integers : public testing::TestWithParam<IntegerCase> {};

std::string integerCaseName(const testing::TestParamInfo<IntegerCase>& info) {
  return caseName(info.index, info.param.text);
}

// Out-of-range integers are not refused: the value is reduced modulo 65536 and taken as a signed
// 16-bit number. A read fails only for want of a digit.
TEST_P(Integers, ReadModulo65536) {
  const IntegerCase& row = GetParam();
  forEachBlockSize(row.text, [&](ValueScanner& scanner) {
    EXPECT_EQ(scanner.readInteger(), row.value) << row.text;
    expectAfter(scanner, row.after);
  });
}

// 70000 − 65536 is 4464, 40000 − 65536 is −25536, and −32769 + 65536 is 32767. Twenty nines are
// 10^20 − 1, and 65536 divides 10^20, which leaves −1. Digits are decimal whatever stands in
// front: "08" is 8, and "0x10" is 0 with 'x' next.
INSTANTIATE_TEST_SUITE_P(Forms, Integers, testing::Values(
    IntegerCase{"3", 3, {kEnd, true}},
    IntegerCase{" 08\n", 8, {'\n', false}},
    IntegerCase{"+8 ", 8, {' ', false}},
    IntegerCase{"65544", 8, {kEnd, true}},
    IntegerCase{"70000", 4464, {kEnd, true}},
    IntegerCase{"40000", -25536, {kEnd, true}},
    IntegerCase{"65537", 1, {kEnd, true}},
    IntegerCase{"-32769", 32767, {kEnd, true}},
    IntegerCase{"-32768", -32768, {kEnd, true}},
    IntegerCase{"99999999999999999999", -1, {kEnd, true}},
    IntegerCase{"0x10", 0, {'x', false}},
    IntegerCase{"3.0", 3, {'.', false}},
    IntegerCase{"+", std::nullopt, {kEnd, true}},
    IntegerCase{"-x", std::nullopt, {'x', false}},
    IntegerCase{"x", std::nullopt, {'x', false}},
    IntegerCase{"", std::nullopt, {kEnd, true}}), integerCaseName);

// Bytes such as 0x01, 0x80 and 0xff belong to a word like letters do. The text with a NUL inside
// is built with its length, as the literal alone would stop at the NUL.
TEST(Words, EndAtWhiteSpaceNulOrEndOfInput) {
  const struct {
    std::string text;
    std::string word;
    After after;
  } rows[] = {
      {"Abcde next", "Abcde", {' ', false}},
      {"\n\t50%", "50%", {kEnd, true}},
      {std::string("ab\0cd", 5), "ab", {'\0', false}},
      {"\x80\x01\xff-\rx", "\x80\x01\xff-", {'\r', false}},
      {"  ", "", {kEnd, true}},
  };
  for (const auto& row : rows) {
    forEachBlockSize(row.text, [&](ValueScanner& scanner) {
      // No word in the table is longer than 16 bytes, so the returned length can be used directly
      // to read the storage.
      char storage[16];
      const std::size_t length = scanner.readWord(storage);
      EXPECT_EQ(std::string(storage, length), row.word);
      expectAfter(scanner, row.after);
    });
  }
}

// The result is the full length of the word, not the number of bytes stored, so a caller must
// limit it to the size of its storage before reading from there. The part that did not fit is
// still used up: the integer after the word is read next.
TEST(Words, LongWordIsCountedBeyondWhatIsStored) {
  const std::string text = std::string(1000, 'w') + " 5";
  forEachBlockSize(text, [&](ValueScanner& scanner) {
    char storage[4];
    EXPECT_EQ(scanner.readWord(storage), 1000u);
    EXPECT_EQ(std::string(storage, 4), "wwww");
    EXPECT_EQ(scanner.readInteger(), 5);
  });
}

// The literals are split after \x1a because a hex escape takes in every hex digit that follows,
// and the 3 would become part of it. The number 12 meets the mark while looking for its own end,
// so the end is already reached after the first read, and the digits behind the mark are never
// delivered.
TEST(CtrlZ, EndsTheInputForGood) {
  forEachBlockSize("12\x1a" "34 56", [](ValueScanner& scanner) {
    EXPECT_EQ(scanner.readInteger(), 12);
    EXPECT_TRUE(scanner.endReached());
    EXPECT_EQ(scanner.readInteger(), std::nullopt);
  });
  forEachBlockSize("\x1a" "5", [](ValueScanner& scanner) {
    EXPECT_EQ(scanner.readReal(), std::nullopt);
    EXPECT_TRUE(scanner.endReached());
  });
}

// Reads reals and integers in turn until one fails, noting each value's bits
// and what follows it.
std::string readingsOf(std::string_view text, std::size_t blockSize) {
  MemorySource source(text, blockSize);
  ValueScanner scanner(source);
  std::string readings;
  for (int i = 0;; ++i) {
    // Two reals, then an integer, over and over. A successful read uses up at least one character,
    // so the loop ends with the text at the latest.
    if (i % 3 == 2) {
      const auto integer = scanner.readInteger();
      if (!integer) break;
      readings += std::to_string(*integer);
    } else {
      const auto real = scanner.readReal();
      if (!real) break;
      std::uint32_t bits;
      // Comparing bits rather than printed values keeps −0 apart from 0 and lets equal NaNs match.
      std::memcpy(&bits, &*real, sizeof bits);
      readings += std::to_string(bits);
    }
    readings.append("@").append(std::to_string(scanner.peek())).append(" ");
  }
  if (scanner.endReached()) return readings.append("end");
  return readings.append("stop at ").append(std::to_string(scanner.peek()));
}

// One byte per block never lets a value lie whole in a block, so it takes
// the full reading every time; whole blocks take the fast one where it can.
TEST(FastReading, AgreesWithTheFullReadingOnEveryText) {
  // The fixed seed gives the same texts on each run, so a disagreement can be repeated.
  std::mt19937 random(2026);
  // Pieces are joined without separators, so they also form longer numbers, broken exponents and
  // signs in odd places: "1", "e-" and "00" together make "1e-00".
  const std::string pieces[] = {"0", "1", "7", "9", "00", "16777216", "16777217", "99999999", "123456789",
                                ".", "e", "E", "+", "-", "e-", "e+", "e10", "e-11", "e4933", " ", "\n",
                                "\r\n", "INF", "NAN", "x", "\x1a", "12345678901234567890"};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = std::uniform_int_distribution<int>(1, 16)(random); n > 0; --n) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    // The text is printed escaped, since it may hold line ends or a Ctrl-Z.
    ASSERT_EQ(readingsOf(text, 64 * 1024), readingsOf(text, 1)) << testing::PrintToString(text);
  }
}

// Both sources hold "12" and differ only in what comes after it. The value is delivered even when
// the input fails behind it, because the digits were already read, so a good value does not prove
// good input: failed() has to be asked separately.
TEST(InputFailure, IsToldApartFromTheEnd) {
  MemorySource failing("12", 1, /*failAtEnd=*/true);
  ValueScanner scanner(failing);
  EXPECT_EQ(scanner.readInteger(), 12);
  EXPECT_TRUE(scanner.failed());

  MemorySource ending("12", 1);
  ValueScanner clean(ending);
  EXPECT_EQ(clean.readInteger(), 12);
  EXPECT_FALSE(clean.failed());
}

}  // namespace
}  // namespace zchart
