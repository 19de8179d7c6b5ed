#ifndef ZCHART_TESTS_SUPPORT_EXACT_MARKS_H
#define ZCHART_TESTS_SUPPORT_EXACT_MARKS_H

// The corner of a point's mark worked out in exact integer fractions, with
// no floating-point arithmetic, for holding any arithmetic against it.

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace zchart::exact {

// A natural number of any size: 32-bit digits, least significant first,
// with no leading zero digit.
class Natural {
 public:
  Natural(std::uint64_t value = 0) {
    for (; value != 0; value >>= 32) digits_.push_back(static_cast<std::uint32_t>(value));
  }

  bool isZero() const { return digits_.empty(); }
  int bitLength() const {
    return digits_.empty() ? 0 : 32 * static_cast<int>(digits_.size() - 1) + std::bit_width(digits_.back());
  }

  friend Natural operator+(const Natural& a, const Natural& b) {
    Natural sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.digits_.size(), b.digits_.size()) || carry != 0; ++i) {
      carry += std::uint64_t{a.digit(i)} + b.digit(i);
      sum.digits_.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    return sum;
  }
  // a − b, for a ≥ b.
  friend Natural operator-(const Natural& a, const Natural& b) {
    Natural difference;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.digits_.size(); ++i) {
      const std::uint64_t subtrahend = std::uint64_t{b.digit(i)} + borrow;
      borrow = a.digits_[i] < subtrahend ? 1 : 0;
      difference.digits_.push_back(static_cast<std::uint32_t>((borrow << 32) + a.digits_[i] - subtrahend));
    }
    difference.trim();
    return difference;
  }
  friend Natural operator*(const Natural& a, const Natural& b) {
    if (a.isZero() || b.isZero()) return Natural();
    Natural product;
    product.digits_.assign(a.digits_.size() + b.digits_.size(), 0);
    for (std::size_t i = 0; i < a.digits_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.digits_.size(); ++j) {
        carry += std::uint64_t{a.digits_[i]} * b.digits_[j] + product.digits_[i + j];
        product.digits_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      product.digits_[i + b.digits_.size()] = static_cast<std::uint32_t>(carry);
    }
    product.trim();
    return product;
  }
  friend Natural operator<<(const Natural& a, int bits) {
    if (a.isZero()) return a;
    Natural shifted;
    shifted.digits_.assign(static_cast<std::size_t>(bits / 32), 0);
    std::uint64_t carried = 0;
    for (const std::uint32_t digit : a.digits_) {
      const std::uint64_t wide = (std::uint64_t{digit} << (bits % 32)) | carried;
      shifted.digits_.push_back(static_cast<std::uint32_t>(wide));
      carried = wide >> 32;
    }
    if (carried != 0) shifted.digits_.push_back(static_cast<std::uint32_t>(carried));
    return shifted;
  }
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
    for (std::size_t i = a.digits_.size(); i-- > 0;) {
      if (a.digits_[i] != b.digits_[i]) return a.digits_[i] <=> b.digits_[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const Natural&, const Natural&) = default;

 private:
  std::uint32_t digit(std::size_t i) const { return i < digits_.size() ? digits_[i] : 0; }
  void trim() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
  }

  std::vector<std::uint32_t> digits_;
};

// ±numerator/denominator, with denominator > 0.
struct Fraction {
  bool negative;
  Natural numerator;
  Natural denominator;
};

// ±significand · 2^exponent.
struct Binary {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

// The single nearest to `value`, ties to even, for zero and for values in
// the normal range of singles.
inline Binary nearestSingle(const Fraction& value) {
  if (value.numerator.isZero()) return {value.negative, 0, 0};
  // The quotient numerator/denominator · 2^shift lies in [2^23, 2^24).
  int shift = 23 - (value.numerator.bitLength() - value.denominator.bitLength());
  Natural dividend;
  Natural divisor;
  const auto scale = [&] {
    dividend = shift >= 0 ? value.numerator << shift : value.numerator;
    divisor = shift >= 0 ? value.denominator : value.denominator << -shift;
  };
  scale();
  if (dividend < (divisor << 23)) {
    ++shift;
    scale();
  }
  std::uint64_t significand = 0;
  for (int bit = 23; bit >= 0; --bit) {
    const Natural part = divisor << bit;
    if (dividend >= part) {
      dividend = dividend - part;
      significand |= std::uint64_t{1} << bit;
    }
  }
  // What is left of the dividend is the remainder, against half the divisor.
  const Natural twiceRemainder = dividend << 1;
  if (twiceRemainder > divisor || (twiceRemainder == divisor && (significand & 1) != 0)) ++significand;
  int exponent = -shift;
  if (significand == std::uint64_t{1} << 24) {
    significand >>= 1;
    ++exponent;
  }
  return {value.negative, significand, exponent};
}

// trunc(100 · value), toward zero, for |value| < 2^23.
inline std::int64_t truncatedPlotUnits(const Binary& value) {
  // Below 2^23 the exponent is negative, or zero with a zero significand.
  const std::uint64_t hundredfold = 100 * value.significand;
  const auto units = static_cast<std::int64_t>(value.exponent > -64 ? hundredfold >> -value.exponent : 0);
  return value.negative ? -units : units;
}

// value + 2^-58 when `up`, value − 2^-58 otherwise.
inline Fraction nudged(const Fraction& value, bool up) {
  const Natural scaled = value.numerator << 58;
  const Natural denominator = value.denominator << 58;
  if (value.negative != up) return {value.negative, scaled + value.denominator, denominator};
  if (scaled >= value.denominator) return {value.negative, scaled - value.denominator, denominator};
  return {!value.negative, value.denominator - scaled, denominator};
}

// The corner coordinate trunc(100 · single(part)) − 1 of an exact
// coefficient part, if the roundings in between cannot move it. The
// specified part is computed from the same single r and x with each
// operation rounded at 64 bits: m within (1 ± 2^-64)^4, q = 2(r + 1)/m
// within 6.01 · 2^-64 of its size, and u = 1 − q with one more rounding,
// v = 2x/m within 5.01 · 2^-64. For r ≥ 0, |q| ≤ 2 and |u|, |v| ≤ 1, so
// either lies within 2^-60 of the exact part. Rounding and truncation are
// monotone: when the part ± 2^-58 give one coordinate, every value between
// them gives it too. nullopt when they do not.
inline std::optional<std::int64_t> cornerCoordinate(const Fraction& part) {
  const std::int64_t below = truncatedPlotUnits(nearestSingle(nudged(part, false)));
  const std::int64_t above = truncatedPlotUnits(nearestSingle(nudged(part, true)));
  if (below != above) return std::nullopt;
  return below - 1;
}

struct Corner {
  std::int64_t x;
  std::int64_t y;
  friend bool operator==(const Corner&, const Corner&) = default;
};

// The corner of the mark of realPart + j·imaginaryPart against
// `referenceImpedance`, all integers, for realPart ≥ 0 < referenceImpedance:
// r and x are the quotients rounded to single, and u + jv = (r² + x² − 1
// + j·2x)/((r + 1)² + x²) exactly. nullopt when a coordinate lies too near
// a boundary to be decided without the specified roundings.
inline std::optional<Corner> markCorner(std::int64_t referenceImpedance, std::int64_t realPart,
                                        std::int64_t imaginaryPart) {
  const Natural z0(static_cast<std::uint64_t>(referenceImpedance));
  const Binary r = nearestSingle({false, Natural(static_cast<std::uint64_t>(realPart)), z0});
  const Binary x =
      nearestSingle({imaginaryPart < 0, Natural(static_cast<std::uint64_t>(std::llabs(imaginaryPart))), z0});
  // r = a/one and x = b/one over one power of two.
  const int base = std::min({r.exponent, x.exponent, 0});
  const Natural a = Natural(r.significand) << (r.exponent - base);
  const Natural b = Natural(x.significand) << (x.exponent - base);
  const Natural one = Natural(1) << -base;
  const Natural denominator = (a + one) * (a + one) + b * b;
  const Natural squares = a * a + b * b;
  const Natural oneSquared = one * one;
  const Fraction u = squares >= oneSquared ? Fraction{false, squares - oneSquared, denominator}
                                           : Fraction{true, oneSquared - squares, denominator};
  const Fraction v{x.negative, (b * one) << 1, denominator};
  const auto cornerX = cornerCoordinate(u);
  const auto cornerY = cornerCoordinate(v);
  if (!cornerX || !cornerY) return std::nullopt;
  return Corner{*cornerX, *cornerY};
}

}  // namespace zchart::exact

#endif
