// The 128-bit integers the software extended type computes with, in the
// form built from 64-bit halves that targets without unsigned __int128 use:
// against the built-in type where the compiler has it, and by the
// identities that define a product and a quotient everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "plot/wide_unsigned.h"

namespace zchart {
namespace {

// Operands where carries and corrections happen: the edges of the 32-bit
// digits, then random values of every bit length.
std::vector<std::uint64_t> operands() {
  // The list begins with 0, so a test that divides must leave it out or replace it.
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       2,
                                       3,
                                       0x7fffffff,
                                       0x80000000,
                                       0xffffffff,
                                       0x100000000,
                                       0x100000001,
                                       0x1ffffffff,
                                       0xffffffff00000000,
                                       0xffffffff00000001,
                                       0x8000000000000000,
                                       0x8000000000000001,
                                       0x80000000ffffffff,
                                       0xfffffffeffffffff,
                                       0xfffffffffffffffe,
                                       0xffffffffffffffff};
  std::mt19937_64 random(25);
  // The shift lies between 0 and 63, which keeps it defined for a 64-bit value, and it makes short
  // numbers as common as long ones: a shift of 60 leaves at most 15. With the fixed seed both
  // callers get the same 418 values.
  for (int i = 0; i < 400; ++i) values.push_back(random() >> (random() % 64));
  return values;
}

// Fixed answers, which need no other 128-bit type to check against. In the third row (2^32 − 1)²
// is 2^64 − 2^33 + 1, the largest product of two 32-bit digits, and it just stays within the low
// half.
TEST(PortableWide, ProductsOfTheEdgesAreKnown) {
  const struct {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t high;
    std::uint64_t low;
  } rows[] = {
      {0xffffffffffffffff, 0xffffffffffffffff, 0xfffffffffffffffe, 1},  // 2^128 − 2^65 + 1
      {0x100000000, 0x100000000, 1, 0},
      {0xffffffff, 0xffffffff, 0, 0xfffffffe00000001},
      {0x8000000000000000, 2, 1, 0},
      {0xffffffffffffffff, 0, 0, 0},
  };
  for (const auto& row : rows) {
    const PortableWide product = portableProduct(row.a, row.b);
    EXPECT_EQ(product.high(), row.high) << std::hex << row.a << " × " << row.b;
    EXPECT_EQ(product.low(), row.low) << std::hex << row.a << " × " << row.b;
  }
}

// The quotient and remainder are the only pair with dividend = quotient ·
// divisor + remainder and remainder < divisor.
TEST(PortableWide, QuotientTimesDivisorPlusRemainderIsTheDividend) {
  const std::vector<std::uint64_t> values = operands();
  for (const std::uint64_t divisor : values) {
    if (divisor == 0) continue;
    for (const std::uint64_t quotient : values) {
      // Mixing quotient and divisor into the index varies the remainder from pair to pair without
      // another random source. The final modulo keeps it below the divisor, as the identity
      // requires.
      const std::uint64_t remainder = values[(quotient ^ divisor) % values.size()] % divisor;
      // The largest dividend is (2^64 − 1) · divisor + divisor − 1, or 2^64 · divisor − 1, so it
      // fits into 128 bits and its high half stays below the divisor. With divisor 3, the largest
      // quotient and remainder 2, the high half is 2 and the low half is all ones.
      const PortableWide dividend = portableProduct(quotient, divisor) + remainder;
      const WideDivision division = portableQuotient(dividend, divisor);
      ASSERT_EQ(division.quotient, quotient) << std::hex << dividend.high() << ":" << dividend.low() << " / " << divisor;
      ASSERT_EQ(division.remainder, remainder) << std::hex << dividend.high() << ":" << dividend.low() << " / "
                                               << divisor;
    }
  }
}

#if defined(__SIZEOF_INT128__)
// The __extension__ mark keeps pedantic builds from complaining about a type outside the standard.
__extension__ typedef unsigned __int128 BuiltIn;

// The high half is widened before the shift, since shifting a 64-bit value by 64 is undefined.
BuiltIn builtIn(PortableWide value) { return (BuiltIn{value.high()} << 64) | value.low(); }

TEST(PortableWide, EveryOperationMatchesTheBuiltInType) {
  const std::vector<std::uint64_t> values = operands();
  std::mt19937_64 random(26);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Taking every seventh value for b leaves 418 · 60 = 25080 pairs, while i still runs through
    // the whole list.
    for (std::size_t j = 0; j < values.size(); j += 7) {
      const std::uint64_t a = values[i];
      const std::uint64_t b = values[j];
      // The arguments are the high half, then the low half. The low halves are a and b, so the
      // list's edge values meet where a carry or borrow passes into the high half.
      const PortableWide wideA = PortableWide::fromHalves(b, a);
      const PortableWide wideB = PortableWide::fromHalves(values[(i + j) % values.size()], b);
      const BuiltIn builtA = builtIn(wideA);
      const BuiltIn builtB = builtIn(wideB);
      ASSERT_EQ(builtIn(portableProduct(a, b)), BuiltIn{a} * b) << std::hex << a << " × " << b;
      // Sums and differences wrap modulo 2^128 in the built-in type, and the portable form must do
      // the same: 0 − 1 gives all ones in both halves.
      ASSERT_EQ(builtIn(wideA + wideB), builtA + builtB);
      ASSERT_EQ(builtIn(wideA - wideB), builtA - builtB);
      ASSERT_EQ(builtIn(wideA & wideB), builtA & builtB);
      ASSERT_EQ(builtIn(wideA | wideB), builtA | builtB);
      ASSERT_EQ(wideA < wideB, builtA < builtB);
      ASSERT_EQ(wideA == wideB, builtA == builtB);
      // Shifts stop at 127 because 128 is undefined for the built-in type. The range covers 0 and
      // 64, where a form made of two halves must avoid shifting a half by its full width.
      const int shift = static_cast<int>(random() % 128);
      ASSERT_EQ(builtIn(wideA << shift), builtA << shift) << shift;
      ASSERT_EQ(builtIn(wideA >> shift), builtA >> shift) << shift;
      // A dividend whose high half lies below the divisor.
      const std::uint64_t divisor = b == 0 ? 1 : b;
      // With the high half below the divisor, the quotient fits into 64 bits. For a = 7 and
      // divisor 3 the high half is 1, and even the largest dividend, 2^65 − 1, gives a quotient
      // below 2^64.
      const BuiltIn dividend = (BuiltIn{a % divisor} << 64) | values[(i * 3 + j) % values.size()];
      const WideDivision division =
          portableQuotient(PortableWide::fromHalves(static_cast<std::uint64_t>(dividend >> 64),
                                                    static_cast<std::uint64_t>(dividend)),
                           divisor);
      // The casts lose nothing here, as both results are known to fit into 64 bits.
      ASSERT_EQ(division.quotient, static_cast<std::uint64_t>(dividend / divisor)) << std::hex << a << " / " << b;
      ASSERT_EQ(division.remainder, static_cast<std::uint64_t>(dividend % divisor)) << std::hex << a << " / " << b;
    }
  }
}
#endif

}  // namespace
}  // namespace zchart
