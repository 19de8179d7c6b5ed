// The arithmetic that places marks: the software extended type at rounding
// boundaries, the mapping's coefficients at the singles where a narrower
// arithmetic rounds them differently, the corner's product, and, where the
// compiler has the x87 long double, the software type and the double
// computation's error bounds against the hardware (ZCHART_EXTENDED_CASES sets how many cases;
// one million unless told).
#include "plot/software_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plot/extended_arithmetic.h"
#include "plot/point_mapping_arithmetic.h"
#if LDBL_MANT_DIG == 64
#include "plot/native_extended.h"
#endif

namespace zchart {
namespace {

using Soft = SoftwareExtended;

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// Singles compare bit for bit, every NaN alike.
[[maybe_unused]] bool sameSingle(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}

std::string hexSingle(float value) {
  std::ostringstream text;
  text << std::hexfloat << value;
  return text.str();
}

// The mapping's steps in double: what a platform without a 64-bit
// significand computes if nobody provides one.
class DoubleArithmetic {
 public:
  explicit DoubleArithmetic(float value) : value_(value) {}
  friend DoubleArithmetic operator+(DoubleArithmetic a, DoubleArithmetic b) { return DoubleArithmetic(a.value_ + b.value_); }
  friend DoubleArithmetic operator-(DoubleArithmetic a, DoubleArithmetic b) { return DoubleArithmetic(a.value_ - b.value_); }
  friend DoubleArithmetic operator*(DoubleArithmetic a, DoubleArithmetic b) { return DoubleArithmetic(a.value_ * b.value_); }
  friend DoubleArithmetic operator/(DoubleArithmetic a, DoubleArithmetic b) { return DoubleArithmetic(a.value_ / b.value_); }
  friend bool operator==(DoubleArithmetic a, DoubleArithmetic b) { return a.value_ == b.value_; }
  friend float toSingle(DoubleArithmetic value) { return static_cast<float>(value.value_); }

 private:
  explicit DoubleArithmetic(double value) : value_(rounded(value)) {}
  // Where double is evaluated with a wider significand (the x87's
  // FLT_EVAL_METHOD 2), a store to memory rounds each step to double.
  static double rounded(double value) {
    if constexpr (FLT_EVAL_METHOD == 0) return value;
    volatile double stored = value;
    return stored;
  }
  double value_;
};

// Points whose u or v in extended arithmetic differs from the one in double:
// the exact value lies within a hair of a point halfway between two singles,
// and double's roundings cross it.
struct HardCase {
  float r;
  float x;
  float uExtended;
  float vExtended;
  float uDouble;
  float vDouble;
};

void PrintTo(const HardCase& row, std::ostream* os) {
  *os << "r " << hexSingle(row.r) << ", x " << hexSingle(row.x);
}

class HardCases : public testing::TestWithParam<HardCase> {};

TEST_P(HardCases, TheMappingRoundsAsExtendedArithmeticDoes) {
  const HardCase& row = GetParam();
  const auto build = detail::reflectionCoefficient<Extended>(row.r, row.x);
  const auto software = detail::reflectionCoefficient<Soft>(row.r, row.x);
  ASSERT_TRUE(build && software);
  EXPECT_EQ(hexSingle(build->u), hexSingle(row.uExtended)) << "u in the build's arithmetic";
  EXPECT_EQ(hexSingle(build->v), hexSingle(row.vExtended)) << "v in the build's arithmetic";
  EXPECT_EQ(hexSingle(software->u), hexSingle(row.uExtended)) << "u in the software type";
  EXPECT_EQ(hexSingle(software->v), hexSingle(row.vExtended)) << "v in the software type";
}

TEST_P(HardCases, DoubleArithmeticRoundsTheOtherWay) {
  const HardCase& row = GetParam();
  const auto inDouble = detail::reflectionCoefficient<DoubleArithmetic>(row.r, row.x);
  ASSERT_TRUE(inDouble);
  EXPECT_EQ(hexSingle(inDouble->u), hexSingle(row.uDouble));
  EXPECT_EQ(hexSingle(inDouble->v), hexSingle(row.vDouble));
}

// Double arithmetic rounds their parts wrongly, so where the corner screen
// takes one of them it must still give the extended arithmetic's corner,
// and the mapping must give it whether the screen takes the point or not.
TEST_P(HardCases, TheCornerScreenGivesTheExtendedCorner) {
  const HardCase& row = GetParam();
  const std::optional<MarkCorner> extended = detail::mapPointIn<Soft>(1.0f, row.r, row.x);
  ASSERT_TRUE(extended);
  MarkCorner corner{};
  if (detail::screenedMarkCorner(row.r, row.x, corner)) {
    EXPECT_EQ(corner, *extended) << "screened";
  }
  EXPECT_EQ(mapPoint(1.0f, row.r, row.x), extended);
}

// With x = 0 these six r are all there are: every finite single tried, and
// every x with r = 0, which gave none in v.
const HardCase kRealAxisCases[] = {
    {0x1.ee08fcp-1f, 0.0f, -0x1.249242p-6f, 0.0f, -0x1.24924p-6f, 0.0f},
    {0x1.ff79c6p-1f, 0.0f, -0x1.0c9736p-11f, 0.0f, -0x1.0c9734p-11f, 0.0f},
    {0x1.ffe05cp-1f, 0.0f, -0x1.fa4fa6p-14f, 0.0f, -0x1.fa4fa4p-14f, 0.0f},
    {0x1.fffeep-1f, 0.0f, -0x1.200052p-18f, 0.0f, -0x1.20005p-18f, 0.0f},
    {0x1.ffff9p-1f, 0.0f, -0x1.c00032p-20f, 0.0f, -0x1.c0003p-20f, 0.0f},
    {0x1.ffffbp-1f, 0.0f, -0x1.40001ap-20f, 0.0f, -0x1.400018p-20f, 0.0f},
};

// Off the axis, from a billion random points with r in [-0.5, 3] and x in
// [-3, 3]: the two in v and three of those in u.
const HardCase kOffAxisCases[] = {
    {0x1.13e83ap+1f, 0x1.acd29p-1f, 0x1.a1b168p-2f, 0x1.41da92p-3f, 0x1.a1b168p-2f, 0x1.41da94p-3f},
    {0x1.0bb20cp+0f, -0x1.ec4528p-1f, 0x1.9801a8p-3f, -0x1.81654ap-2f, 0x1.9801a8p-3f, -0x1.816548p-2f},
    {0x1.0863c8p-2f, -0x1.eea3dp-1f, 0x1.69695ap-23f, -0x1.892292p-1f, 0x1.69695cp-23f, -0x1.892292p-1f},
    {0x1.c63ap-6f, 0x1.ffcd88p-1f, -0x1.5cc346p-21f, 0x1.f1ff3p-1f, -0x1.5cc344p-21f, 0x1.f1ff3p-1f},
    {0x1.b3a2dp-1f, -0x1.0d01ep-1f, -0x1.7fe31ep-22f, -0x1.22af5ep-2f, -0x1.7fe32p-22f, -0x1.22af5ep-2f},
};

// Near the circle r² + x² = 1, where u = 1 − q all but cancels, from 300
// million random points. In the cases above double's part lies exactly
// halfway; in these its u lies 2^-52 (|q| + |u|) from that point, and its
// error still carries it across.
const HardCase kNearUnitCircleCases[] = {
    {0x1.e0c292p-7f, -0x1.fff1d6p-1f, -0x1.c5f658p-22f, -0x1.f88adcp-1f, -0x1.c5f656p-22f, -0x1.f88adcp-1f},
    {0x1.75f01ap-5f, -0x1.ff774cp-1f, -0x1.379446p-21f, -0x1.e92384p-1f, -0x1.379444p-21f, -0x1.e92384p-1f},
    {0x1.08f3e6p-5f, 0x1.ffbb62p-1f, -0x1.61d5dcp-22f, 0x1.efb324p-1f, -0x1.61d5dap-22f, 0x1.efb324p-1f},
    {0x1.f1b81ap-6f, 0x1.ffc33p-1f, -0x1.3cd7aap-19f, 0x1.f0acecp-1f, -0x1.3cd7a8p-19f, 0x1.f0acecp-1f},
};

INSTANTIATE_TEST_SUITE_P(RealAxis, HardCases, testing::ValuesIn(kRealAxisCases));
INSTANTIATE_TEST_SUITE_P(OffAxis, HardCases, testing::ValuesIn(kOffAxisCases));
INSTANTIATE_TEST_SUITE_P(NearUnitCircle, HardCases, testing::ValuesIn(kNearUnitCircleCases));

// 100 · u is formed exactly: a hair below an integer must not round up to
// it, and the limit of ±2^63 falls between two neighbouring singles.
TEST(CornerCoordinate, TruncatesTheExactProductWithinTwoToTheSixtyThree) {
  const struct {
    float coefficient;
    std::optional<std::int64_t> expected;
  } rows[] = {
      {0.0f, -1},
      {-0.0f, -1},
      {0x1.47ae14p-7f, -1},    // 100 u a hair below 1
      {-0x1.eb851ep-6f, -3},   // 100 u a hair above -3
      {-0x1.8p-6f, -3},        // 100 u = -2.34375, toward zero
      {0x1.47ae14p+56f, INT64_C(9223371830696345599)},
      {-0x1.47ae14p+56f, INT64_C(-9223371830696345601)},
      {0x1.47ae16p+56f, std::nullopt},
      {-0x1.47ae16p+56f, std::nullopt},
      {INFINITY, std::nullopt},
      {NAN, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(detail::cornerCoordinate(row.coefficient), row.expected) << hexSingle(row.coefficient);
  }
}

// Rounding boundaries of the software type, written out so that they hold
// on every platform, with or without hardware to compare against.
TEST(SoftwareExtended, RoundsSumsAndProductsAtTheSixtyFourthBit) {
  const Soft one(1.0f);
  // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: the even one wins.
  EXPECT_EQ(toSingle(one + Soft(0x1p-64f) - one), 0.0f);
  EXPECT_EQ(toSingle(one + Soft(0x1p-63f) + Soft(0x1p-64f) - one), 0x1p-62f);
  EXPECT_EQ(toSingle(one + Soft(0x1.000002p-64f) - one), 0x1p-63f);
  EXPECT_EQ(toSingle(one - Soft(0x1p-65f) - one), 0.0f);
  EXPECT_EQ(toSingle(one - Soft(0x1.000002p-65f) - one), -0x1p-64f);
  // (1 + 2^-32)² = 1 + 2^-31 + 2^-64: a tie, to even.
  const Soft near = one + Soft(0x1p-32f);
  EXPECT_EQ(toSingle(near * near - one), 0x1p-31f);
  // (1 + 2^-32)(1 + 2^-32 + 2^-63) lies a hair above 1.5 ulp past 1 + 2^-31.
  EXPECT_EQ(toSingle(near * (near + Soft(0x1p-63f)) - one - Soft(0x1p-31f)), 0x1p-62f);
}

TEST(SoftwareExtended, RoundsToSingleAtEachBoundary) {
  // Each value is a + b·c, exact in the extended format.
  const struct {
    float a;
    float b;
    float c;
    float expected;
  } rows[] = {
      {1.0f, 0x1p-24f, 1.0f, 1.0f},                      // a tie, to even below
      {0x1.000002p0f, 0x1p-24f, 1.0f, 0x1.000004p0f},    // a tie, to even above
      {1.0f, 0x1.000002p-24f, 1.0f, 0x1.000002p0f},      // just above the tie
      {1.0f, -0x1p-25f, 1.0f, 1.0f},                     // the tie below a power of two
      {1.0f, -0x1.000002p-25f, 1.0f, 0x1.fffffep-1f},
      {0x1.fffffep127f, 0x1.fffffep102f, 1.0f, 0x1.fffffep127f},  // just below the top tie
      {0x1.fffffep127f, 0x1p103f, 1.0f, INFINITY},       // the top tie overflows
      {0x1p-149f, 0x1p-100f, 0x1p-50f, 0x1p-148f},       // a subnormal tie, to even
      {0x1p-126f, -0x1p-100f, 0x1p-50f, 0x1p-126f},      // the tie below the normals
      {0x1p-126f, -0x1.8p-100f, 0x1p-50f, 0x1.fffffcp-127f},
      {0.0f, 0x1p-100f, 0x1p-50f, 0.0f},                 // half the smallest subnormal
      {0.0f, 0x1.000002p-100f, 0x1p-50f, 0x1p-149f},
      {-0.0f, -0x1p-100f, 0x1p-51f, -0.0f},
  };
  for (const auto& row : rows) {
    const Soft value = Soft(row.a) + Soft(row.b) * Soft(row.c);
    EXPECT_EQ(hexSingle(toSingle(value)), hexSingle(row.expected))
        << hexSingle(row.a) << " + " << hexSingle(row.b) << " · " << hexSingle(row.c);
  }
}

TEST(SoftwareExtended, UnderflowsGraduallyAndOverflowsToInfinity) {
  const Soft tiny(0x1p-126f);
  const Soft huge(0x1p127f);
  Soft value(1.0f);
  for (int i = 0; i < 129; ++i) value = value * tiny;  // 2^-16254
  // 2^-16254 · 2^-126 · 2^-60 = 2^-16440: the format's smallest subnormal
  // is 2^-16445, so this is still exact ...
  const Soft deep = value * tiny * Soft(0x1p-60f);
  EXPECT_EQ(toSingle(deep / value / tiny), 0x1p-60f);
  // ... and 2^-16446 is half of it: a tie that rounds to zero.
  EXPECT_EQ(toSingle(deep * Soft(0x1p-6f) / value), 0.0f);
  EXPECT_EQ(toSingle(deep * Soft(0x1.000002p-6f) / value / tiny), 0x1p-65f);
  Soft big(1.0f);
  for (int i = 0; i < 129; ++i) big = big * huge;  // 2^16383
  EXPECT_EQ(toSingle(big / huge), INFINITY);
  EXPECT_EQ(toSingle(big * Soft(2.0f)), INFINITY);
  EXPECT_EQ(toSingle(big * Soft(-2.0f) / big), -INFINITY);
}

TEST(SoftwareExtended, FollowsTheRulesForZerosInfinitiesAndNaN) {
  const Soft zero(0.0f);
  const Soft negativeZero(-0.0f);
  const Soft infinity(INFINITY);
  const Soft one(1.0f);
  EXPECT_EQ(bitsOf(toSingle(zero + negativeZero)), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(toSingle(negativeZero + negativeZero)), bitsOf(-0.0f));
  EXPECT_EQ(bitsOf(toSingle(one - one)), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(toSingle(negativeZero * one)), bitsOf(-0.0f));
  EXPECT_EQ(toSingle(one / negativeZero), -INFINITY);
  EXPECT_EQ(bitsOf(toSingle(one / (zero - infinity))), bitsOf(-0.0f));
  EXPECT_TRUE(std::isnan(toSingle(infinity - infinity)));
  EXPECT_TRUE(std::isnan(toSingle(zero * infinity)));
  EXPECT_TRUE(std::isnan(toSingle(zero / zero)));
  EXPECT_TRUE(std::isnan(toSingle(Soft(NAN) + one)));
  EXPECT_TRUE(zero == negativeZero);
  EXPECT_FALSE(Soft(NAN) == Soft(NAN));
  EXPECT_FALSE(Soft(NAN) < one || Soft(NAN) > one);
  EXPECT_TRUE(Soft(-2.0f) < Soft(-1.0f) && Soft(-1.0f) < negativeZero && zero < Soft(0x1p-149f));
  EXPECT_TRUE(Soft(0x1.fffffep127f) < infinity && zero - infinity < Soft(-0x1.fffffep127f));
}

#if LDBL_MANT_DIG == 64

using Encoding = SoftwareExtended::Encoding;

Encoding encodingOf(long double value) {
  Encoding encoding{};
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&encoding.significand, bytes, 8);
  std::memcpy(&encoding.signAndExponent, bytes + 8, 2);
  return encoding;
}

long double longDoubleOf(Encoding encoding) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &encoding.significand, 8);
  std::memcpy(bytes + 8, &encoding.signAndExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool isNaN(Encoding encoding) {
  return (encoding.signAndExponent & 0x7fff) == 0x7fff && (encoding.significand << 1) != 0;
}

std::string describe(Encoding encoding) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%La)", encoding.signAndExponent,
                static_cast<unsigned long long>(encoding.significand), longDoubleOf(encoding));
  return text;
}

std::int64_t caseCount() {
  const char* text = std::getenv("ZCHART_EXTENDED_CASES");
  return text != nullptr ? std::atoll(text) : 1000000;
}

// Operands of the kinds where an arithmetic goes wrong: any encoding, values
// near ±1, significands of few bits (exact results and ties), subnormals
// and the largest exponents, singles, and values a hair from a tie when
// rounded to single.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  Encoding any() {
    switch (below(9)) {
      case 0: return withExponent(below(0x7fff), randomSignificand());
      case 1: return nearOne();
      case 2: return withExponent(16383 - 90 + below(180), sparseSignificand());
      case 3: return withExponent(below(130), below(2) ? sparseSignificand() : randomSignificand());
      case 4: return withExponent(0x7ffe - below(130), below(2) ? sparseSignificand() : randomSignificand());
      case 5: return encodingOf(static_cast<long double>(std::bit_cast<float>(static_cast<std::uint32_t>(random_()))));
      case 6: return nearSingleTie();
      case 7: return special();
      default: return withExponent(16383 - 40 + below(80), randomSignificand());
    }
  }

  // A second operand close in exponent to `first`, or a tie against it
  // when added: its bits below first's last place are exactly one half.
  Encoding partnerOf(Encoding first) {
    const int exponent = first.signAndExponent & 0x7fff;
    if (exponent == 0x7fff || below(3) == 0) return any();
    const int gap = static_cast<int>(below(70));
    const int partnerExponent = exponent - gap;
    if (partnerExponent < 1) return any();
    std::uint64_t significand = below(2) ? randomSignificand() : sparseSignificand();
    if (gap >= 1 && gap <= 63 && below(2) == 0) {
      const std::uint64_t lowMask = (std::uint64_t{1} << gap) - 1;
      significand = (significand & ~lowMask) | (std::uint64_t{1} << (gap - 1)) | (std::uint64_t{1} << 63);
    }
    return withExponent(static_cast<std::uint64_t>(partnerExponent), significand);
  }

 private:
  std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
  std::uint16_t sign() { return below(2) ? 0x8000 : 0; }

  std::uint64_t randomSignificand() { return random_() | (std::uint64_t{1} << 63); }
  std::uint64_t sparseSignificand() {
    std::uint64_t significand = std::uint64_t{1} << 63;
    for (std::uint64_t bits = below(4); bits > 0; --bits) significand |= std::uint64_t{1} << below(64);
    return significand;
  }

  // A canonical encoding: exponent 0 holds the subnormals.
  Encoding withExponent(std::uint64_t biased, std::uint64_t significand) {
    if (biased == 0) significand &= ~(std::uint64_t{1} << 63);
    return {static_cast<std::uint16_t>(sign() | biased), significand};
  }

  Encoding nearOne() {
    const std::uint64_t offset = below(1u << 12);
    if (below(2)) return withExponent(16383, (std::uint64_t{1} << 63) + offset);
    return withExponent(16382, ~std::uint64_t{0} - offset);
  }

  // Within a few units of the 64-bit place from a point halfway between
  // two singles, normal or subnormal, or from the top of single's range.
  Encoding nearSingleTie() {
    const int leading = static_cast<int>(below(3)) == 0 ? 128 - static_cast<int>(below(6))
                                                          : -152 + static_cast<int>(below(180));
    const int keptBits = std::min(24, leading + 149 + 1);
    std::uint64_t significand = randomSignificand();
    if (keptBits >= 1 && keptBits < 64) {
      const int dropped = 64 - keptBits;
      const std::uint64_t lowMask = (std::uint64_t{1} << dropped) - 1;
      const std::int64_t nudge = static_cast<std::int64_t>(below(5)) - 2;
      significand = (significand & ~lowMask) +
                    ((std::uint64_t{1} << (dropped - 1)) + static_cast<std::uint64_t>(nudge));
    }
    return withExponent(static_cast<std::uint64_t>(leading + 16383), significand | (std::uint64_t{1} << 63));
  }

  Encoding special() {
    switch (below(4)) {
      case 0: return {sign(), 0};
      case 1: return {static_cast<std::uint16_t>(sign() | 0x7fff), std::uint64_t{1} << 63};
      case 2: return {static_cast<std::uint16_t>(sign() | 0x7fff), (std::uint64_t{3} << 62) | below(1000)};
      default: return withExponent(0, 1 + below(1000));
    }
  }

  std::mt19937_64 random_;
};

// Collects mismatches, reporting the first few in full.
class Mismatches {
 public:
  template <class Describe>
  void check(bool same, const Describe& describeCase) {
    if (same) return;
    if (++count_ <= 12) ADD_FAILURE() << describeCase();
  }
  std::int64_t count() const { return count_; }

 private:
  std::int64_t count_ = 0;
};

bool sameEncoding(Encoding native, Encoding software) {
  return (isNaN(native) && isNaN(software)) || native == software;
}

TEST(ExtendedArithmeticDifferential, EveryOperationMatchesTheX87) {
  Operands operands(20240611);
  Mismatches mismatches;
  const std::int64_t cases = caseCount();
  for (std::int64_t i = 0; i < cases; ++i) {
    const Encoding a = operands.any();
    const Encoding b = operands.partnerOf(a);
    const long double nativeA = longDoubleOf(a);
    const long double nativeB = longDoubleOf(b);
    const Soft softA = Soft::fromEncoding(a);
    const Soft softB = Soft::fromEncoding(b);
    const auto operandsText = [&] { return describe(a) + ", " + describe(b); };

    const auto compareResult = [&](const char* operation, long double native, Soft software) {
      mismatches.check(sameEncoding(encodingOf(native), software.encoding()), [&] {
        return std::string(operation) + " of " + operandsText() + ": x87 " + describe(encodingOf(native)) +
               ", software " + describe(software.encoding());
      });
    };
    compareResult("sum", nativeA + nativeB, softA + softB);
    compareResult("difference", nativeA - nativeB, softA - softB);
    compareResult("product", nativeA * nativeB, softA * softB);
    compareResult("quotient", nativeA / nativeB, softA / softB);
    compareResult("reverse quotient", nativeB / nativeA, softB / softA);

    const float nativeSingle = static_cast<float>(nativeA);
    const float softSingle = toSingle(softA);
    mismatches.check(sameSingle(nativeSingle, softSingle), [&] {
      return "single of " + describe(a) + ": x87 " + hexSingle(nativeSingle) + ", software " +
             hexSingle(softSingle);
    });
    const float nativeSumSingle = static_cast<float>(nativeA + nativeB);
    mismatches.check(sameSingle(nativeSumSingle, toSingle(softA + softB)),
                     [&] { return "single of the sum of " + operandsText(); });

    mismatches.check((nativeA < nativeB) == (softA < softB) && (nativeA == nativeB) == (softA == softB) &&
                         (nativeA > nativeB) == (softA > softB),
                     [&] { return "comparison of " + operandsText(); });

  }
  EXPECT_EQ(mismatches.count(), 0) << "in " << cases << " cases";
}

TEST(ExtendedArithmeticDifferential, SinglesConvertExactly) {
  Mismatches mismatches;
  std::mt19937 random(7);
  const std::int64_t cases = caseCount();
  for (std::int64_t i = 0; i < cases; ++i) {
    const float single = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    mismatches.check(sameEncoding(encodingOf(single), Soft(single).encoding()),
                     [&] { return "single " + hexSingle(single); });
  }
  EXPECT_EQ(mismatches.count(), 0);
}

// r and x as data files give them: any single, values near -1, 0 and 1,
// tiny and huge ones, and the neighbours of the hard cases.
class MappingInputs {
 public:
  explicit MappingInputs(std::uint32_t seed) : random_(seed) {}

  float next() {
    switch (random_() % 7) {
      case 0: return std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
      case 1: return stepsFrom(-1.0f);
      case 2: return stepsFrom(1.0f);
      case 3: return stepsFrom(kRealAxisCases[random_() % std::size(kRealAxisCases)].r);
      case 4: return std::bit_cast<float>(static_cast<std::uint32_t>(random_() % 0x00800000u) | sign());
      case 5: return std::bit_cast<float>(static_cast<std::uint32_t>(0x70000000u + random_() % 0x0f800000u) | sign());
      default: return std::uniform_real_distribution<float>(-400.0f, 400.0f)(random_) / 50.0f;
    }
  }

 private:
  std::uint32_t sign() { return (random_() & 1) << 31; }
  // `from` moved by up to 2^20 units in the last place either way.
  float stepsFrom(float from) {
    const auto steps = static_cast<std::int32_t>(random_() % (1u << 21)) - (1 << 20);
    const std::uint32_t bits = bitsOf(from);
    return std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int64_t>(bits) + steps));
  }

  std::mt19937 random_;
};

// The coefficient's unrounded parts in the x87 arithmetic, by the mapping's
// steps.
struct ExtendedParts {
  long double u;
  long double v;
};

ExtendedParts extendedParts(float r, float x) {
  const NativeExtended one(1.0f);
  const NativeExtended two(2.0f);
  const NativeExtended rPlusOne = NativeExtended(r) + one;
  const NativeExtended xExtended(x);
  const NativeExtended m = rPlusOne * rPlusOne + xExtended * xExtended;
  return {(one - (rPlusOne * two) / m).value(), ((xExtended * two) / m).value()};
}

// Where double strays furthest from extended: any bits; an r so small that
// double cannot hold r + 1 exactly, with x small or near ±1 (u near 0, so
// the error is large against u); and points near the circle r² + x² = 1.
class BoundInputs {
 public:
  explicit BoundInputs(std::uint32_t seed) : random_(seed) {}

  std::pair<float, float> next() {
    switch (random_() % 4) {
      case 0: return {anyBits(), anyBits()};
      case 1: return {tiny(), signed_(std::ldexp(unit(), -20 + static_cast<int>(random_() % 22)))};
      case 2: return {tiny(), signed_(stepsFromOne())};
      default: {
        const float angle = unit() * 6.2831853f;
        const float radius = 1.0f + (unit() - 1.5f) * 0x1p-9f;
        return {radius * std::cos(angle), radius * std::sin(angle)};
      }
    }
  }

 private:
  float anyBits() { return std::bit_cast<float>(static_cast<std::uint32_t>(random_())); }
  // In [1, 2).
  float unit() { return std::uniform_real_distribution<float>(1.0f, 2.0f)(random_); }
  float signed_(float value) { return (random_() & 1) != 0 ? -value : value; }
  float tiny() { return signed_(std::ldexp(unit(), -24 - static_cast<int>(random_() % 20))); }
  float stepsFromOne() {
    const auto steps = static_cast<std::int32_t>(random_() % (1u << 21)) - (1 << 20);
    return std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int64_t>(bitsOf(1.0f)) + steps));
  }

  std::mt19937 random_;
};

TEST(ExtendedArithmeticDifferential, TheDoubleCoefficientStaysWithinItsErrorBounds) {
  BoundInputs inputs(3);
  Mismatches mismatches;
  const std::int64_t cases = caseCount();
  for (std::int64_t i = 0; i < cases; ++i) {
    const std::pair<float, float> point = inputs.next();
    const float r = point.first;
    const float x = point.second;
    const auto inDouble = detail::doubleCoefficient(r, x);
    if (!std::isfinite(r) || !std::isfinite(x) || !inDouble) continue;
    const ExtendedParts extended = extendedParts(r, x);
    const auto where = [&] { return "r " + hexSingle(r) + ", x " + hexSingle(x); };
    mismatches.check(std::fabs(inDouble->u - extended.u) <= inDouble->uErrorBound, [&] { return "u at " + where(); });
    mismatches.check(std::fabs(inDouble->v - extended.v) <= inDouble->vErrorBound, [&] { return "v at " + where(); });
  }
  EXPECT_EQ(mismatches.count(), 0) << "in " << cases << " points";
}

TEST(ExtendedArithmeticDifferential, TheMappingsCoefficientsAndCornersMatchTheX87) {
  std::vector<std::pair<float, float>> points;
  for (const HardCase& row : kRealAxisCases) points.emplace_back(row.r, row.x);
  for (const HardCase& row : kOffAxisCases) points.emplace_back(row.r, row.x);
  for (const HardCase& row : kNearUnitCircleCases) points.emplace_back(row.r, row.x);
  MappingInputs inputs(99);
  const std::int64_t cases = caseCount();
  for (std::int64_t i = 0; i < cases; ++i) {
    const float r = inputs.next();
    points.emplace_back(r, i % 4 == 0 ? 0.0f : inputs.next());
  }
  Mismatches mismatches;
  std::int64_t checked = 0;
  for (const auto& point : points) {
    const float r = point.first;
    const float x = point.second;
    if (!std::isfinite(r) || !std::isfinite(x)) continue;
    const auto native = detail::reflectionCoefficient<NativeExtended>(r, x);
    const auto where = [&] { return "r " + hexSingle(r) + ", x " + hexSingle(x); };
    const auto software = detail::reflectionCoefficient<Soft>(r, x);
    mismatches.check(native.has_value() == software.has_value(),
                     [&] { return std::string("m = 0 at ").append(where()); });
    if (native && software) {
      mismatches.check(sameSingle(native->u, software->u), [&] {
        return std::string("u at ").append(where()).append(": x87 ").append(hexSingle(native->u))
            .append(", software ").append(hexSingle(software->u));
      });
      mismatches.check(sameSingle(native->v, software->v), [&] {
        return std::string("v at ").append(where()).append(": x87 ").append(hexSingle(native->v))
            .append(", software ").append(hexSingle(software->v));
      });
    }
    if (!native) continue;
    ++checked;
    const auto corner = detail::mapPointIn<NativeExtended>(1.0f, r, x);
    mismatches.check(corner == detail::mapPointIn<Soft>(1.0f, r, x), [&] { return "corner at " + where(); });
    // The build's own mapping, screens included, whatever this target's
    // evaluation of double.
    mismatches.check(corner == mapPoint(1.0f, r, x), [&] { return "mapPoint's corner at " + where(); });
  }
  EXPECT_GT(checked, cases / 2);
  EXPECT_EQ(mismatches.count(), 0) << "in " << checked << " coefficients";
}

#endif

}  // namespace
}  // namespace zchart
