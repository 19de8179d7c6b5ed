#ifndef ZCHART_PLOT_WIDE_UNSIGNED_H
#define ZCHART_PLOT_WIDE_UNSIGNED_H

// The unsigned 128-bit integers of the software extended type: the
// compiler's unsigned __int128 where it has one (64-bit targets), otherwise
// a pair of 64-bit halves whose products and quotients are formed from
// 32-bit halves, which any target multiplies and divides in hardware.

#include <bit>
#include <compare>
#include <cstdint>

#include "io/full_product.h"

namespace zchart {

// An unsigned 128-bit integer in two halves, with the operations of
// unsigned __int128 that the software extended type uses. Shifts take
// counts from 0 to 127, as the built-in type's do.
class PortableWide {
 public:
  constexpr PortableWide() = default;
  // As an unsigned 64-bit integer converts to the built-in type.
  constexpr PortableWide(std::uint64_t low) : low_(low) {}
  static constexpr PortableWide fromHalves(std::uint64_t high, std::uint64_t low) {
    PortableWide value(low);
    value.high_ = high;
    return value;
  }

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }
  // The low half, as the built-in type truncates.
  explicit constexpr operator std::uint64_t() const { return low_; }

  friend constexpr PortableWide operator+(PortableWide a, PortableWide b) {
    const std::uint64_t low = a.low_ + b.low_;
    return fromHalves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr PortableWide operator-(PortableWide a, PortableWide b) {
    return fromHalves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
  }
  friend constexpr PortableWide operator&(PortableWide a, PortableWide b) {
    return fromHalves(a.high_ & b.high_, a.low_ & b.low_);
  }
  friend constexpr PortableWide operator|(PortableWide a, PortableWide b) {
    return fromHalves(a.high_ | b.high_, a.low_ | b.low_);
  }
  friend constexpr PortableWide operator<<(PortableWide a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return fromHalves(a.low_ << (shift - 64), 0);
    return fromHalves((a.high_ << shift) | (a.low_ >> (64 - shift)), a.low_ << shift);
  }
  friend constexpr PortableWide operator>>(PortableWide a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return PortableWide(a.high_ >> (shift - 64));
    return fromHalves(a.high_ >> shift, (a.low_ >> shift) | (a.high_ << (64 - shift)));
  }
  constexpr PortableWide& operator|=(PortableWide other) { return *this = *this | other; }
  constexpr PortableWide& operator>>=(int shift) { return *this = *this >> shift; }
  constexpr PortableWide& operator++() { return *this = *this + 1; }

  friend constexpr bool operator==(PortableWide a, PortableWide b) = default;
  friend constexpr std::strong_ordering operator<=>(PortableWide a, PortableWide b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

// a · b in full, from four products of 32-bit halves.
constexpr PortableWide portableProduct(std::uint64_t a, std::uint64_t b) {
  const ProductHalves product = portableFullProduct(a, b);
  return PortableWide::fromHalves(product.high, product.low);
}

struct WideDivision {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// dividend / divisor for a quotient known to fit in 64 bits (the dividend's
// high half below the divisor): long division in base 2^32 with the
// divisor normalised, each quotient digit estimated from the divisor's top
// digit and corrected at most twice.
constexpr WideDivision portableQuotient(PortableWide dividend, std::uint64_t divisor) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  const std::uint64_t divisorHigh = divisor >> 32;
  const std::uint64_t divisorLow = divisor & (kBase - 1);
  const PortableWide normalised = dividend << shift;
  const std::uint64_t top = normalised.high();
  const std::uint64_t next = normalised.low() >> 32;
  const std::uint64_t last = normalised.low() & (kBase - 1);

  // One digit of the quotient of digits · base + incoming by the divisor,
  // where digits is below the divisor.
  const auto digit = [&](std::uint64_t digits, std::uint64_t incoming) {
    std::uint64_t quotient = digits / divisorHigh;
    std::uint64_t rest = digits - quotient * divisorHigh;
    while (quotient >= kBase || quotient * divisorLow > ((rest << 32) | incoming)) {
      --quotient;
      rest += divisorHigh;
      if (rest >= kBase) break;
    }
    return quotient;
  };
  const std::uint64_t quotientHigh = digit(top, next);
  const std::uint64_t middle = (top << 32) + next - quotientHigh * divisor;
  const std::uint64_t quotientLow = digit(middle, last);
  const std::uint64_t remainder = (middle << 32) + last - quotientLow * divisor;
  return {(quotientHigh << 32) | quotientLow, remainder >> shift};
}

#if defined(__SIZEOF_INT128__)
// __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Wide;

inline Wide wideProduct(std::uint64_t a, std::uint64_t b) { return Wide{a} * b; }
inline WideDivision wideQuotient(Wide dividend, std::uint64_t divisor) {
  const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
  return {quotient, static_cast<std::uint64_t>(dividend - Wide{quotient} * divisor)};
}
#else
using Wide = PortableWide;

constexpr Wide wideProduct(std::uint64_t a, std::uint64_t b) { return portableProduct(a, b); }
constexpr WideDivision wideQuotient(Wide dividend, std::uint64_t divisor) {
  return portableQuotient(dividend, divisor);
}
#endif

}  // namespace zchart

#endif
