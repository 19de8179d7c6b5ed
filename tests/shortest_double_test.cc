// The shortest-double writer against the standard library's std::to_chars,
// byte for byte, class by class of the hard cases, then on random bit
// patterns (ZCHART_SHORTEST_CASES sets how many).
#include "io/shortest_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/check_around.h"

namespace zchart {
namespace {

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

double fromParts(int biasedExponent, std::uint64_t fraction) {
  return fromBits((std::uint64_t(biasedExponent) << 52) | (fraction & kFractionMask));
}

double parsed(const std::string& text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Counts the values whose text differs from std::to_chars's, keeping the
// first few for the failure message.
class Differential {
 public:
  void check(double value) {
    char expectedText[64];
    const char* const expectedEnd = std::to_chars(expectedText, expectedText + sizeof expectedText, value).ptr;
    const std::string_view expected(expectedText, std::size_t(expectedEnd - expectedText));
    char writtenText[kShortestDoubleRoom];
    const std::string_view written(writtenText, std::size_t(writeShortestDouble(value, writtenText) - writtenText));
    ++checked_;
    if (written == expected) return;
    if (++differences_ <= 5) {
      char bits[17];
      *std::to_chars(bits, bits + 16, std::bit_cast<std::uint64_t>(value), 16).ptr = '\0';
      report_ += "\n  0x" + std::string(bits) + ": std::to_chars \"" + std::string(expected) + "\", written \"" +
                 std::string(written) + "\"";
    }
  }
  void expectNone() const {
    EXPECT_GT(checked_, 0);
    EXPECT_EQ(differences_, 0) << differences_ << " of " << checked_ << " differ:" << report_;
  }

 private:
  long long checked_ = 0;
  long long differences_ = 0;
  std::string report_;
};

TEST(ShortestDouble, MatchesToCharsOnTheSpecialValues) {
  Differential differential;
  for (const double value : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max()}) {
    differential.check(value);
    differential.check(-value);
  }
  differential.expectNone();
}

// Each binade's ends, where the spacing below halves, and a spread between.
TEST(ShortestDouble, MatchesToCharsOnEveryBinade) {
  Differential differential;
  std::mt19937_64 random(1);
  for (int biasedExponent = 0; biasedExponent <= 2046; ++biasedExponent) {
    const std::uint64_t half = kFractionMask >> 1;
    for (const std::uint64_t fraction :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, half, half + 1, kFractionMask - 1,
          kFractionMask}) {
      differential.check(fromParts(biasedExponent, fraction));
    }
    for (int i = 0; i < 64; ++i) differential.check(-fromParts(biasedExponent, random()));
  }
  differential.expectNone();
}

TEST(ShortestDouble, MatchesToCharsAroundPowersOfTen) {
  Differential differential;
  for (int exponent = -324; exponent <= 308; ++exponent) {
    for (const char* lead : {"1", "5", "9.999999999999999"}) {
      checkAround(differential, parsed(std::string(lead) + "e" + std::to_string(exponent)), 3);
    }
  }
  differential.expectNone();
}

// Decimals of 1 to 17 digits at every decimal exponent: the writer must
// find those digits again, and choose fixed or scientific form as the
// standard does on both sides of each switch.
TEST(ShortestDouble, MatchesToCharsForEachDigitCount) {
  Differential differential;
  std::mt19937_64 random(2);
  for (int digits = 1; digits <= 17; ++digits) {
    const std::uint64_t smallest = digits == 1 ? 1 : static_cast<std::uint64_t>(std::pow(10.0, digits - 1));
    std::uniform_int_distribution<std::uint64_t> mantissa(smallest, smallest * 10 - 1);
    for (int exponent = -325; exponent <= 309; ++exponent) {
      const int cases = exponent >= -8 && exponent <= 24 ? 200 : 4;
      for (int i = 0; i < cases; ++i) {
        const std::string text = std::to_string(mantissa(random)) + "e" + std::to_string(exponent - digits + 1);
        checkAround(differential, parsed(text), 1);
      }
    }
  }
  differential.expectNone();
}

// Random doubles in every binade from 2^-16 to 2^30, of both signs: the
// values data files hold most, 16 and 17 digits in fixed form, the point
// after each of the first digits, or "0." and zeros before them.
TEST(ShortestDouble, MatchesToCharsInTheBinadesOfMeasuredValues) {
  Differential differential;
  std::mt19937_64 random(7);
  for (int biasedExponent = 1023 - 16; biasedExponent <= 1023 + 30; ++biasedExponent) {
    for (int i = 0; i < 20000; ++i) {
      const double value = fromParts(biasedExponent, random());
      differential.check(value);
      differential.check(-value);
    }
  }
  differential.expectNone();
}

// Whole numbers from 2^53 up, which fixed form writes exactly, not as their
// shortest digits followed by zeros.
TEST(ShortestDouble, MatchesToCharsOnLargeWholeNumbers) {
  Differential differential;
  std::mt19937_64 random(3);
  for (int biasedExponent = 1023 + 53; biasedExponent <= 1023 + 75; ++biasedExponent) {
    for (int i = 0; i < 2000; ++i) differential.check(fromParts(biasedExponent, random()));
    // Shorter digits: whole multiples of powers of ten.
    for (int i = 0; i < 2000; ++i) {
      const double value = fromParts(biasedExponent, random());
      const double rounded = std::round(value / 1e6) * 1e6;
      checkAround(differential, rounded, 2);
    }
  }
  differential.expectNone();
}

// Values exactly midway between the two nearest candidates of the fewest
// digits, which must go to the even one: c·2^q with c·2^(q+1)·10^-k odd, k
// the decimal level of 2^q.
TEST(ShortestDouble, MatchesToCharsOnTies) {
  Differential differential;
  std::mt19937_64 random(4);
  int ties = 0;
  for (int q = -80; q < 0; ++q) {
    const int level = static_cast<int>(std::floor(q * std::log10(2.0)));
    const int trailingZeros = -q - 1 + level;
    if (trailingZeros < 0 || trailingZeros > 51) continue;
    for (int i = 0; i < 500; ++i) {
      // An odd multiplier that puts c in [2^52, 2^53).
      const std::uint64_t lead = std::uint64_t{1} << (52 - trailingZeros);
      const std::uint64_t odd = lead | (random() & (lead - 1)) | 1;
      const std::uint64_t c = odd << trailingZeros;
      differential.check(std::ldexp(static_cast<double>(c), q));
      ++ties;
    }
  }
  EXPECT_GT(ties, 10000);
  differential.expectNone();
}

TEST(ShortestDouble, MatchesToCharsOnSubnormals) {
  Differential differential;
  std::mt19937_64 random(5);
  for (std::uint64_t fraction = 1; fraction <= 5000; ++fraction) {
    differential.check(fromParts(0, fraction));
    differential.check(fromParts(0, kFractionMask + 1 - fraction));
  }
  for (int i = 0; i < 100000; ++i) differential.check(fromParts(0, random() >> (random() % 52)));
  differential.expectNone();
}

std::string standardText(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Two numbers and the space between them, each as std::to_chars writes it,
// within the pair's room whatever the forms: the first number's stores past
// its end land where the second is written.
TEST(ShortestDouble, WritesPairsAsToCharsWithinTheirRoom) {
  std::mt19937_64 random(8);
  std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 1e-5, 123456789.0, 1e22, 0x1p-1074, -2.2250738585072014e-308,
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (int i = 0; i < 200; ++i) {
    values.push_back(fromBits(random()));
    values.push_back(fromParts(1023 + static_cast<int>(random() % 8), random()));
  }
  constexpr std::size_t kGuard = 16;
  for (const double first : values) {
    for (const double second : {values[random() % values.size()], -0.001234, 98.765432101234567}) {
      char text[2 * kShortestDoubleRoom + kGuard];
      std::memset(text, '#', sizeof text);
      const ShortestPairText written = writeShortestDoublePair(first, second, text);
      const std::string expected = standardText(first) + " " + standardText(second);
      ASSERT_EQ(std::string(text, written.end), expected);
      ASSERT_EQ(written.space - text, static_cast<std::ptrdiff_t>(standardText(first).size()));
      ASSERT_EQ(std::string(text + 2 * kShortestDoubleRoom, kGuard), std::string(kGuard, '#')) << expected;
    }
  }
}

TEST(ShortestDouble, MatchesToCharsOnRandomBitPatterns) {
  const char* setting = std::getenv("ZCHART_SHORTEST_CASES");
  const long long cases = setting != nullptr ? std::atoll(setting) : 3000000;
  Differential differential;
  std::mt19937_64 random(6);
  for (long long i = 0; i < cases; ++i) differential.check(fromBits(random()));
  differential.expectNone();
}

}  // namespace
}  // namespace zchart
