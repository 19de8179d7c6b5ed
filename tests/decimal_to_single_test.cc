#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "input/value_scanner.h"
#include "support/memory_streams.h"

namespace zchart {
namespace {

float readOne(const std::string& text) {
  MemorySource source(text);
  ValueScanner scanner(source);
  return scanner.readReal().value_or(-1.0f);
}

// Away from the limits of the value the reader must agree with a correctly rounding
// strtof on every text.
TEST(DecimalRounding, AgreesWithStrtofOnRandomTexts) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> digitCount(1, 120);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int count = digitCount(random);
    const int point = std::uniform_int_distribution<int>(0, count)(random);
    for (int d = 0; d < count; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + digit(random));
    }
    text += 'e' + std::to_string(exponent(random));
    const float expected = std::strtof(text.c_str(), nullptr);
    // The top binade truncates instead, and below 2^-149 gives zero.
    const float magnitude = std::fabs(expected);
    if (magnitude <= std::numeric_limits<float>::denorm_min() || magnitude >= 0x1p127f) continue;
    ASSERT_EQ(readOne(text), expected) << text;
  }
}

std::string exactly(double value) {
  // Every double from 2^-150 up has at most 150 significant digits.
  char text[200];
  std::snprintf(text, sizeof text, "%.150e", value);
  return text;
}

// Exact midpoints between neighbouring floats, and the texts just beside
// them, are where a rounding shortcut shows: among the normal values and
// among the subnormals, where the spacing is fixed at 2^-149.
TEST(DecimalRounding, MidpointsTieToEvenAndNeighboursRoundToTheNearer) {
  const struct {
    const char* range;
    std::uint32_t lowest;
    std::uint32_t highest;
  } ranges[] = {
      // Below the top binade, which truncates.
      {"normal", 0x00800000u, 0x7effffffu},
      {"subnormal", 0x00000001u, 0x007fffffu},
  };
  std::mt19937 random(7);
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.range);
    std::uniform_int_distribution<std::uint32_t> bits(range.lowest, range.highest);
    for (int i = 0; i < 5000; ++i) {
      const std::uint32_t pattern = bits(random);
      float low;
      std::memcpy(&low, &pattern, sizeof low);
      const float high = std::nextafter(low, INFINITY);
      // Exact in double, and printed exactly.
      const double midpoint = (static_cast<double>(low) + high) / 2;
      const float even = (pattern & 1u) ? high : low;
      ASSERT_EQ(readOne(exactly(midpoint)), even) << exactly(midpoint);
      // Texts within a hair of the midpoint, much nearer than any double:
      // its last nonzero digit d becomes (d - 1)9999999 or d0000001.
      const std::string exact = exactly(midpoint);
      const std::size_t last = exact.find_last_not_of('0', exact.find('e') - 1);
      const std::string exponent = exact.substr(exact.find('e'));
      const char lowered = static_cast<char>(exact[last] - 1);
      ASSERT_EQ(readOne(exact.substr(0, last) + lowered + "9999999" + exponent), low) << exact;
      ASSERT_EQ(readOne(exact.substr(0, last + 1) + "0000001" + exponent), high) << exact;
    }
  }
}

TEST(DecimalRounding, TheSmallestSubnormalAndItsNeighbours) {
  const struct {
    double value;
    float expected;
  } rows[] = {
      {0x1p-149, 0x1p-149f},
      {0x1.8p-149, 0x1p-148f},  // a tie, to even
      {0x1.7ffffffffffffp-149, 0x1p-149f},
      {0x2.8p-149, 0x1p-148f},  // a tie, to even
      {0x2.8000000000002p-149, 0x3p-149f},
      {0x1.fffffffffffffp-150, 0.0f},  // below 2^-149
      {0x1p-150, 0.0f},
      {0x1.fffffcp-127, 0x1.fffffcp-127f},  // the largest subnormal
      {0x1.fffffep-127, 0x1p-126f},  // its midpoint with the smallest normal
  };
  for (const auto& row : rows) {
    const std::string text = exactly(row.value);
    EXPECT_EQ(readOne(text), row.expected) << text;
    EXPECT_EQ(readOne(std::string(1, '-').append(text)), -row.expected) << text;
  }
}

}  // namespace
}  // namespace zchart
