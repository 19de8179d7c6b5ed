#include "touchstone/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zchart::touchstone {
namespace {

// std::from_chars rounds correctly on every library the project builds
// with; it is the reference wherever a number is within double range.
void expectAsFromChars(const std::string& text) {
  std::string_view plain = text;
  if (plain.front() == '+') plain.remove_prefix(1);
  double expected = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
  ASSERT_EQ(error, std::errc()) << text;
  ASSERT_EQ(end, plain.data() + plain.size()) << text;
  const std::optional<double> value = parseDecimalNumber(text);
  ASSERT_TRUE(value.has_value()) << text;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected)) << text;
  // Inside a line, where the quickest reading may look past the number.
  const std::string line = text + " 0.25 -0.125 0.0625 1e5 7\n";
  if (const auto leading = leadingNumber(line)) {
    EXPECT_EQ(leading->length, text.size()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(leading->value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
  // As a word of known bounds, with digits after it that must not count.
  const std::string padded = text + "777777777";
  if (const auto word = wordValue(std::string_view(padded).substr(0, text.size()))) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*word), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

// The value of a word of known bounds, padded with digits past its end
// that must not count.
std::optional<double> wordValueOf(std::string_view text) {
  const std::string padded = std::string(text) + "555555555";
  return wordValue(std::string_view(padded).substr(0, text.size()));
}

TEST(DecimalNumber, HardCasesRoundAsFromChars) {
  const std::vector<std::string> texts = {
      // Halfway between two doubles, and a hair either side.
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000000000000000001", "9007199254740992.9999999",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124",
      "1.00000000000000011102230246251565404236316680908203126", "0.1", "0.3", "2.5e-1",
      // The one-operation path's edges: 2^53 - 1, 2^53, 10^22, 10^23.
      "9007199254740991", "9007199254740992", "900719925474099.1", "1e22", "1e23", "123456789012345e22",
      "9007199254740991e22", "1e-22", "1e-23", "9007199254740991e-22", "0.0000000000000000000001",
      "4503599627370496.5", "4503599627370497.5",
      // Long mantissas, whole and in the fraction, with their zeros.
      "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706",
      "0.000000000000000000000000000000000000000000000000000000000000000000000000000000123456789012345678901",
      "123456789012345678901234567890123456789012345678901234567890", "1.000000000000000000000000000000000001",
      "00000000000000000000000000000000000000000012.5000000000000000000000000000000000000000",
      // Extreme exponents inside double range.
      "1.7976931348623157e308", "1.7976931348623158e308", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "4.9406564584124654e-324", "2.4703282292062328e-324", "1e-320", "1E+300", "1e-0300",
      // Forms of the file: signs, bare points, zeros.
      "+0.457245211", "-0.0729176028", "-0", "+0.000", "-0.0e5", "5.", ".5", "-.5", "007", "1e0", "1e+22", "1e-005"};
  for (const std::string& text : texts) expectAsFromChars(text);
}

TEST(DecimalNumber, RandomNumbersOfEveryFormRoundAsFromChars) {
  std::mt19937_64 random(32);
  std::uniform_int_distribution<int> digitCount(1, 20);
  std::uniform_int_distribution<int> exponentOf(-40, 40);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int round = 0; round < 200000; ++round) {
    std::string digits;
    const int count = digitCount(random);
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + digit(random));
    std::string text = round % 3 == 0 ? "-" : round % 3 == 1 ? "+" : "";
    const auto point = static_cast<std::size_t>(random() % (digits.size() + 1));
    text.append(digits, 0, point);
    if (point < digits.size() || round % 2 == 0) {
      text.push_back('.');
      text.append(digits, point);
    }
    if (text.back() == '.' && point == 0) text.push_back('0');
    if (round % 4 == 0) {
      text.push_back('e');
      text.append(std::to_string(exponentOf(random)));
    }
    expectAsFromChars(text);
  }
  // The shortest and the nine-digit forms of random doubles.
  std::uniform_real_distribution<double> part(-0.7, 0.7);
  for (int round = 0; round < 100000; ++round) {
    std::uint64_t bits = random();
    if ((bits >> 52 & 0x7FF) == 0x7FF) bits ^= std::uint64_t{1} << 62;  // finite
    const double value = round % 2 == 0 ? part(random) : std::bit_cast<double>(bits);
    char text[64];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    expectAsFromChars(std::string(static_cast<const char*>(text), end));
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr;
    expectAsFromChars(std::string(static_cast<const char*>(text), end));
  }
}

// The quickest reading of a word takes the forms of a file's numbers, and
// gives a value only where parseDecimalNumber gives the same.
TEST(DecimalNumber, AWordOfKnownBoundsReadsAsTheGeneralReading) {
  for (const char* text : {"-0.457245211", "0.001", "+0.0729176028", "1000000000", "1.000000000E+09", "-9.69E-01",
                           "5.", ".5", "-0", "0.0000000000000001", "1234567890123456", "12345678.12345678"}) {
    const auto value = wordValueOf(text);
    // Only where doubles are evaluated as doubles does the quickest reading
    // take any.
    if (FLT_EVAL_METHOD != 0) {
      EXPECT_FALSE(value.has_value()) << text;
      continue;
    }
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*parseDecimalNumber(text))) << text;
  }
  // A file's usual words, a sign and 4 to 16 bytes of digits and a point,
  // are the usual word's reading's own.
  for (const char* text : {"-0.457245211", "0.001", "+0.0729176028", "1000000000", "-12345678.1234567"}) {
    double value = 0.0;
    const std::string padded = std::string(text) + "555555555";
    ASSERT_EQ(shortWordValue(std::string_view(padded).substr(0, std::strlen(text)), value), FLT_EVAL_METHOD == 0)
        << text;
    if (FLT_EVAL_METHOD == 0) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*parseDecimalNumber(text))) << text;
    }
  }
  std::mt19937 random(41);
  const std::string_view bytes = "0123456789.+-eE";
  for (int round = 0; round < 400000; ++round) {
    std::string text;
    const auto length = 1 + random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly digits, so that long runs and their ends come often.
      text += random() % 3 == 0 ? bytes[random() % bytes.size()] : static_cast<char>('0' + random() % 10);
    }
    const auto value = wordValueOf(text);
    // Alone at the end of its memory, where a load past the word's end is
    // a fault the address sanitizer sees.
    const std::vector<char> alone(text.begin(), text.end());
    const auto valueAlone = wordValue(std::string_view(alone.data(), alone.size()));
    ASSERT_EQ(valueAlone.has_value(), value.has_value()) << text;
    // The usual word's reading, alone too, takes only numbers, read as the
    // general reading reads them.
    double shortValue = 0.0;
    if (shortWordValue(std::string_view(alone.data(), alone.size()), shortValue)) {
      const auto general = parseDecimalNumber(text);
      ASSERT_TRUE(general.has_value()) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(shortValue), std::bit_cast<std::uint64_t>(*general)) << text;
    }
    if (!value) continue;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*valueAlone), std::bit_cast<std::uint64_t>(*value)) << text;
    const auto general = parseDecimalNumber(text);
    ASSERT_TRUE(general.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*general)) << text;
  }
}

TEST(DecimalNumber, OutOfRangeAndMalformedTexts) {
  EXPECT_EQ(parseDecimalNumber("1e400"), std::nullopt);
  EXPECT_EQ(parseDecimalNumber("-1.8e308"), std::nullopt);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*parseDecimalNumber("1e-400")), std::bit_cast<std::uint64_t>(0.0));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*parseDecimalNumber("-1e-400")), std::bit_cast<std::uint64_t>(-0.0));
  for (const char* text : {"", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "--1", "+-1", "1e5.0", "0x10", "inf", "nan",
                           "1,5", "12345678x", "1234567812345678x", "1 "}) {
    EXPECT_EQ(parseDecimalNumber(text), std::nullopt) << text;
    EXPECT_EQ(wordValueOf(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zchart::touchstone
