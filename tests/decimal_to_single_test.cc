#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // The top binade truncates instead.
    if (!std::isnormal(expected) || std::fabs(expected) >= 0x1p127f) continue;
    ASSERT_EQ(readOne(text), expected) << text;
  }
}

// Exact midpoints between neighbouring floats, and the texts just beside
// them, are where a rounding shortcut shows.
TEST(DecimalRounding, MidpointsTieToEvenAndNeighboursRoundAway) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> bits(0x00800000u, 0x7effffffu);
  for (int i = 0; i < 5000; ++i) {
    const std::uint32_t pattern = bits(random);
    float low;
    std::memcpy(&low, &pattern, sizeof low);
    const float high = std::nextafter(low, INFINITY);
    // Below the top binade, which truncates. The midpoint is exact in double, and %.*e prints it exactly.
    const double midpoint = (static_cast<double>(low) + high) / 2;
    char text[200];
    std::snprintf(text, sizeof text, "%.120e", midpoint);
    const std::string exact(text);
    const std::size_t e = exact.find('e');
    const float even = (pattern & 1u) ? high : low;
    ASSERT_EQ(readOne(exact), even) << exact;
    ASSERT_EQ(readOne(exact.substr(0, e) + "000001" + exact.substr(e)), high) << exact;
  }
}

}  // namespace
}  // namespace zchart
