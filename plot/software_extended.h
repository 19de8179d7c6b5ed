#ifndef ZCHART_PLOT_SOFTWARE_EXTENDED_H
#define ZCHART_PLOT_SOFTWARE_EXTENDED_H

#include <bit>
#include <compare>
#include <cstdint>

#include "plot/wide_unsigned.h"

namespace zchart {

// The x87 extended format computed in integers: a 64-bit significand and a
// 15-bit exponent range, every operation rounded to nearest with ties to
// even at 64 bits (gradual underflow, overflow to infinity), as the x87
// rounds with 64-bit precision control. Any platform gets the same results.
// Normal operands and results take the inline paths below; zeros,
// infinities, NaN and the edges of the range go through the .cc file.
class SoftwareExtended {
 public:
  // The x87 80-bit encoding: sign and biased exponent, and the significand
  // with its explicit integer bit.
  struct Encoding {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
    friend bool operator==(const Encoding&, const Encoding&) = default;
  };

  // Positive zero.
  constexpr SoftwareExtended() = default;
  // Exactly `value`.
  explicit SoftwareExtended(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto biased = static_cast<int>((bits >> 23) & 0xff);
    if (biased == 0 || biased == 0xff) {
      *this = fromUnusualSingle(value);
      return;
    }
    significand_ = (std::uint64_t{bits & 0x7fffffu} | 0x800000u) << 40;
    exponent_ = biased - 127;
    kind_ = Kind::Finite;
    negative_ = (bits >> 31) != 0;
  }

  // The value of a canonical encoding (integer bit set iff the exponent is
  // not zero).
  static SoftwareExtended fromEncoding(Encoding encoding);
  // The canonical encoding; every NaN encodes as the quiet NaN of its sign.
  Encoding encoding() const;

  friend SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b) { return sum(a, b, b.negative_); }
  friend SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b) { return sum(a, b, !b.negative_); }

  friend SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b) {
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) return productOfUnusual(a, b);
    return rounded(a.negative_ != b.negative_, wideProduct(a.significand_, b.significand_),
                   a.exponent_ + b.exponent_ - 126);
  }

  friend SoftwareExtended operator/(SoftwareExtended a, SoftwareExtended b) {
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) return quotientOfUnusual(a, b);
    // Both significands lie in [2^63, 2^64): shifting the dividend by 63 or
    // 64 bits makes the quotient exactly 64 bits, one hardware division.
    const int shift = a.significand_ < b.significand_ ? 64 : 63;
    const auto [quotient, remainder] = divide(Wide{a.significand_} << shift, b.significand_);
    // Below the quotient: whether the remainder is half the divisor or
    // more, and whether anything is left beyond that.
    const std::uint64_t rest = b.significand_ - remainder;
    const bool guard = remainder >= rest;
    const bool sticky = remainder != 0 && remainder != rest;
    return rounded(a.negative_ != b.negative_, (Wide{quotient} << 2) | (Wide{guard} << 1) | Wide{sticky},
                   a.exponent_ - b.exponent_ - shift - 2);
  }

  // Unordered when either is NaN; the zeros compare equal.
  friend std::partial_ordering operator<=>(SoftwareExtended a, SoftwareExtended b) {
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return std::partial_ordering::unordered;
    const int signA = a.kind_ == Kind::Zero ? 0 : a.negative_ ? -1 : 1;
    const int signB = b.kind_ == Kind::Zero ? 0 : b.negative_ ? -1 : 1;
    if (signA != signB || signA == 0) return signA <=> signB;
    // Same sign: order the magnitudes, infinity above every finite value.
    std::strong_ordering magnitude = (a.kind_ == Kind::Infinite) <=> (b.kind_ == Kind::Infinite);
    if (magnitude == 0 && a.kind_ == Kind::Finite) {
      magnitude = a.exponent_ != b.exponent_ ? a.exponent_ <=> b.exponent_ : a.significand_ <=> b.significand_;
    }
    return signA < 0 ? 0 <=> magnitude : magnitude <=> 0;
  }
  friend bool operator==(SoftwareExtended a, SoftwareExtended b) { return (a <=> b) == 0; }

  // The nearest single, ties to even, subnormal or infinite where single's
  // range ends.
  friend float toSingle(SoftwareExtended value) {
    if (value.kind_ != Kind::Finite || value.exponent_ < -126 || value.exponent_ > 126) {
      return singleOfUnusual(value);
    }
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 39;
    auto kept = static_cast<std::uint32_t>(value.significand_ >> 40);
    const std::uint64_t rest = value.significand_ & ((kHalf << 1) - 1);
    // A carry out of the 24 bits steps the biased exponent up by one.
    if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) ++kept;
    const auto biased = static_cast<std::uint32_t>(value.exponent_ + 127);
    const std::uint32_t sign = value.negative_ ? 0x80000000u : 0;
    return std::bit_cast<float>(sign | ((biased << 23) + kept - 0x800000u));
  }

 private:
  enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN };
  static constexpr int kMinExponent = -16382;
  static constexpr int kMaxExponent = 16383;

  constexpr SoftwareExtended(Kind kind, bool negative) : kind_(kind), negative_(negative) {}

  // magnitude · 2^scale with the given sign, rounded to this format.
  static SoftwareExtended rounded(bool negative, Wide magnitude, int scale) {
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const int leadingZeros = high != 0 ? std::countl_zero(high)
                                       : 64 + std::countl_zero(static_cast<std::uint64_t>(magnitude));
    const int exponent = scale + 127 - leadingZeros;
    if (magnitude == 0 || exponent < kMinExponent || exponent >= kMaxExponent) {
      return roundedAtTheEdges(negative, magnitude, scale);
    }
    // A normal result: with the leading bit at the top, the low half
    // decides.
    const Wide aligned = magnitude << leadingZeros;
    SoftwareExtended value(Kind::Finite, negative);
    value.significand_ = static_cast<std::uint64_t>(aligned >> 64);
    value.exponent_ = exponent;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    const auto rest = static_cast<std::uint64_t>(aligned);
    if (rest > kHalf || (rest == kHalf && (value.significand_ & 1) != 0)) {
      if (++value.significand_ == 0) {
        value.significand_ = kHalf;
        ++value.exponent_;
      }
    }
    return value;
  }

  // a + b with b's sign taken as `negativeB`. The smaller magnitude is
  // aligned to the larger one's 63 guard bits; the bits that fall off still
  // count, as a one in the lowest place, which keeps the rounding of sums
  // and differences exact.
  static SoftwareExtended sum(SoftwareExtended a, SoftwareExtended b, bool negativeB) {
    b.negative_ = negativeB;
    if (a.kind_ != Kind::Finite || b.kind_ != Kind::Finite) return sumOfUnusual(a, b);
    // Selections rather than a swap: which operand is larger is data, and
    // a mispredicted branch costs more than the sum.
    const bool bLarger =
        a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_);
    const SoftwareExtended larger = bLarger ? b : a;
    const SoftwareExtended smaller = bLarger ? a : b;
    a = larger;
    b = smaller;
    const Wide top = Wide{a.significand_} << 63;
    const int shift = a.exponent_ - b.exponent_;
    Wide bottom = 1;
    if (shift < 127) {
      bottom = (Wide{b.significand_} << 63) >> shift;
      if (shift > 63 && (b.significand_ & ((std::uint64_t{1} << (shift - 63)) - 1)) != 0) bottom |= 1;
    }
    if (a.negative_ == b.negative_) return rounded(a.negative_, top + bottom, a.exponent_ - 126);
    if (top == bottom) return {Kind::Zero, false};
    return rounded(a.negative_, top - bottom, a.exponent_ - 126);
  }

  // dividend / divisor for a quotient known to fit in 64 bits.
  static WideDivision divide(Wide dividend, std::uint64_t divisor) {
#if defined(__x86_64__)
    // One divq; the compiler would call a library routine for the general
    // 128-bit case.
    std::uint64_t quotient;
    std::uint64_t remainder;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : [divisor] "r"(divisor), "a"(static_cast<std::uint64_t>(dividend)),
              "d"(static_cast<std::uint64_t>(dividend >> 64)));
    return {quotient, remainder};
#else
    return wideQuotient(dividend, divisor);
#endif
  }

  static SoftwareExtended fromUnusualSingle(float value);
  static SoftwareExtended roundedAtTheEdges(bool negative, Wide magnitude, int scale);
  static SoftwareExtended sumOfUnusual(SoftwareExtended a, SoftwareExtended b);
  static SoftwareExtended productOfUnusual(SoftwareExtended a, SoftwareExtended b);
  static SoftwareExtended quotientOfUnusual(SoftwareExtended a, SoftwareExtended b);
  static float singleOfUnusual(SoftwareExtended value);

  // A finite nonzero value is significand_ · 2^(exponent_ − 63) with bit 63
  // of significand_ set; subnormal values are kept normalised too.
  std::uint64_t significand_ = 0;
  std::int32_t exponent_ = 0;
  Kind kind_ = Kind::Zero;
  bool negative_ = false;
};

}  // namespace zchart

#endif
