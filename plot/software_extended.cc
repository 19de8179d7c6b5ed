/*
 * Handles what the inline 64-bit arithmetic hands over: zeros, infinities, NaN, subnormals and
 * magnitudes near the ends of the exponent range. Operators come here either because of an
 * operand's kind, which a chain of case tests resolves, or because of the result's exponent, and
 * then the magnitude arrives unrounded so that it is rounded just once. The same rounding, given
 * another format, serves the conversion to single. Finite values keep bit 63 of the significand
 * set even below the normal range, and encoding() shifts such values back into the subnormal
 * layout.
 */
#include "plot/software_extended.h"

#include <algorithm>
#include <bit>

namespace zchart {

namespace {

// A binary format's precision and its normal exponents' range.
struct Format {
  int precision;
  // Both limits are unbiased exponents of the leading bit, so 1.0 has exponent 0.
  int minExponent;
  int maxExponent;
};
constexpr Format kExtendedFormat{64, -16382, 16383};
constexpr Format kSingleFormat{24, -126, 127};
constexpr int kExtendedBias = 16383;

// A magnitude rounded to a format: significand · 2^scale with the
// significand below 2^precision (zero when it underflowed), or infinity.
struct RoundedMagnitude {
  std::uint64_t significand;
  int scale;
  bool infinite;
};

// Zero has length 0, because countl_zero of a 64-bit zero is 64.
int bitLength(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// Rounds magnitude · 2^scale (magnitude nonzero) to nearest, ties to even.
// Below the normal range the unit in the last place stays at that of the
// smallest normal, which is gradual underflow.
RoundedMagnitude roundMagnitude(Format format, Wide magnitude, int scale) {
  const int leadingExponent = scale + bitLength(magnitude) - 1;
  // Example in single: 1.5 · 2^-149 arrives as 0xC000000000000000 with scale -212, so
  // leadingExponent and ulpScale are both -149 and dropped is 63. That leaves kept = 1 and a
  // remainder of exactly half, and the tie goes to the even 2.
  int ulpScale = std::max(leadingExponent, format.minExponent) - format.precision + 1;
  const int dropped = ulpScale - scale;
  Wide kept = 0;
  if (dropped <= 0) {
    // The magnitude has no bits below the unit in the last place, so this is exact.
    kept = magnitude << -dropped;
  } else if (dropped < 128) {
    kept = magnitude >> dropped;
    const Wide remainder = magnitude & ((Wide{1} << dropped) - 1);
    const Wide half = Wide{1} << (dropped - 1);
    if (remainder > half || (remainder == half && (kept & 1) != 0)) ++kept;
  } else if (dropped == 128) {
    // Half a unit is 2^127 here, and a tie goes to the even zero. Beyond 128, half a unit exceeds
    // any 128-bit magnitude, so kept stays zero.
    kept = magnitude > (Wide{1} << 127) ? 1 : 0;
  }
  // Rounding up can carry into one bit more than the precision. The significand is then a power of
  // two, and halving it loses nothing.
  if (kept == Wide{1} << format.precision) {
    kept >>= 1;
    ++ulpScale;
  }
  // Tested after rounding, because the carry alone can pass maxExponent.
  const bool infinite = kept != 0 && ulpScale + bitLength(kept) - 1 > format.maxExponent;
  return {static_cast<std::uint64_t>(kept), ulpScale, infinite};
}

}  // namespace

SoftwareExtended SoftwareExtended::roundedAtTheEdges(bool negative, Wide magnitude, int scale) {
  // roundMagnitude needs a leading bit, so zero has to leave first.
  if (magnitude == 0) return {Kind::Zero, negative};
  const RoundedMagnitude result = roundMagnitude(kExtendedFormat, magnitude, scale);
  if (result.infinite) return {Kind::Infinite, negative};
  if (result.significand == 0) return {Kind::Zero, negative};
  // A subnormal result has leading zeros to remove: significand 1 at scale -16445 becomes 2^63
  // with exponent -16445.
  const int shift = std::countl_zero(result.significand);
  SoftwareExtended value(Kind::Finite, negative);
  value.significand_ = result.significand << shift;
  value.exponent_ = result.scale + 63 - shift;
  return value;
}

SoftwareExtended SoftwareExtended::fromUnusualSingle(float single) {
  const auto bits = std::bit_cast<std::uint32_t>(single);
  const bool negative = (bits >> 31) != 0;
  const std::uint64_t fraction = bits & 0x7fffff;
  if (((bits >> 23) & 0xff) == 0xff) return {fraction == 0 ? Kind::Infinite : Kind::NaN, negative};
  if (fraction == 0) return {Kind::Zero, negative};
  SoftwareExtended value(Kind::Finite, negative);
  const int shift = std::countl_zero(fraction);
  value.significand_ = fraction << shift;
  // A subnormal single is fraction · 2^-149; fraction 1 gives shift 63 and exponent -149.
  value.exponent_ = -149 + 63 - shift;
  return value;
}

SoftwareExtended SoftwareExtended::fromEncoding(Encoding encoding) {
  const bool negative = (encoding.signAndExponent >> 15) != 0;
  const int biased = encoding.signAndExponent & 0x7fff;
  if (biased == 0x7fff) {
    // The shift discards the explicit integer bit, leaving the fraction to tell infinity from NaN.
    return {(encoding.significand << 1) == 0 ? Kind::Infinite : Kind::NaN, negative};
  }
  if (encoding.significand == 0) return {Kind::Zero, negative};
  SoftwareExtended value(Kind::Finite, negative);
  const int shift = std::countl_zero(encoding.significand);
  value.significand_ = encoding.significand << shift;
  // Biased exponent 0 has the same scale as 1, hence the max.
  value.exponent_ = std::max(biased, 1) - kExtendedBias - shift;
  return value;
}

SoftwareExtended::Encoding SoftwareExtended::encoding() const {
  const std::uint16_t sign = negative_ ? 0x8000 : 0;
  switch (kind_) {
    case Kind::Zero:
      return {sign, 0};
    case Kind::Infinite:
      return {static_cast<std::uint16_t>(sign | 0x7fff), std::uint64_t{1} << 63};
    case Kind::NaN:
      return {static_cast<std::uint16_t>(sign | 0x7fff), std::uint64_t{3} << 62};
    case Kind::Finite:
      break;
  }
  // The bits shifted out are zeros, since rounding kept the unit at 2^-16445 or above.
  if (exponent_ < kMinExponent) return {sign, significand_ >> (kMinExponent - exponent_)};
  return {static_cast<std::uint16_t>(sign | (exponent_ + kExtendedBias)), significand_};
}

// An invalid operation gives the x87's default NaN, which is negative.
SoftwareExtended SoftwareExtended::sumOfUnusual(SoftwareExtended a, SoftwareExtended b) {
  if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return {Kind::NaN, false};
  if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
    if (a.kind_ == b.kind_ && a.negative_ != b.negative_) return {Kind::NaN, true};
    return a.kind_ == Kind::Infinite ? a : b;
  }
  // b already carries the sign flipped by a subtraction, so 0 - 0 gives +0 and -0 - 0 gives -0.
  if (a.kind_ == Kind::Zero && b.kind_ == Kind::Zero) return {Kind::Zero, a.negative_ && b.negative_};
  return a.kind_ == Kind::Zero ? b : a;
}

SoftwareExtended SoftwareExtended::productOfUnusual(SoftwareExtended a, SoftwareExtended b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return {Kind::NaN, false};
  if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
    if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return {Kind::NaN, true};
    return {Kind::Infinite, negative};
  }
  // At least one operand is zero here, and the other is zero or finite.
  return {Kind::Zero, negative};
}

SoftwareExtended SoftwareExtended::quotientOfUnusual(SoftwareExtended a, SoftwareExtended b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return {Kind::NaN, false};
  if (a.kind_ == b.kind_) return {Kind::NaN, true};  // 0/0 or ∞/∞
  // Equal kinds have already left, so a zero divisor here has a nonzero dividend.
  if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Zero) return {Kind::Infinite, negative};
  return {Kind::Zero, negative};
}

float SoftwareExtended::singleOfUnusual(SoftwareExtended value) {
  const std::uint32_t sign = value.negative_ ? 0x80000000u : 0;
  constexpr std::uint32_t kInfinity = 0x7f800000u;
  switch (value.kind_) {
    case Kind::Zero:
      return std::bit_cast<float>(sign);
    case Kind::Infinite:
      return std::bit_cast<float>(sign | kInfinity);
    case Kind::NaN:
      return std::bit_cast<float>(sign | 0x7fc00000u);
    case Kind::Finite:
      break;
  }
  const RoundedMagnitude result = roundMagnitude(kSingleFormat, value.significand_, value.exponent_ - 63);
  if (result.infinite) return std::bit_cast<float>(sign | kInfinity);
  const auto significand = static_cast<std::uint32_t>(result.significand);
  // Subnormal or zero: the unit is 2^-149, so the significand is the bit pattern itself with
  // exponent field 0.
  if (significand < 0x800000u) return std::bit_cast<float>(sign | significand);
  // The leading bit is bit 23. A subnormal rounded up to 0x800000 has scale -149 and so gets
  // biased exponent 1, the smallest normal.
  const auto biased = static_cast<std::uint32_t>(result.scale + 23 + 127);
  return std::bit_cast<float>(sign | (biased << 23) | (significand & 0x7fffffu));
}

}  // namespace zchart
