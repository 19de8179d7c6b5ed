/*
 * Wraps long double in the small set of operations that the mapping templates call, so that it can
 * serve as their Extended type. Each operator works on the wrapped values and wraps the result
 * without narrowing it; precision is given up in toSingle.
 */
#ifndef ZCHART_PLOT_NATIVE_EXTENDED_H
#define ZCHART_PLOT_NATIVE_EXTENDED_H

#include <compare>
#include <cstdint>
#include <limits>

namespace zchart {

// Counts the leading bit too. A target whose long double is plain double (53) or quadruple
// precision (113) stops here at compile time.
static_assert(std::numeric_limits<long double>::digits == 64,
              "NativeExtended needs long double with a 64-bit significand");

// The x87 extended format as the compiler provides it: long double.
class NativeExtended {
 public:
  // Positive zero.
  constexpr NativeExtended() = default;
  // Exactly `value`.
  explicit constexpr NativeExtended(float value) : value_(value) {}

  static constexpr NativeExtended fromLongDouble(long double value) {
    return NativeExtended(value, Raw{});
  }
  constexpr long double value() const { return value_; }

  friend constexpr NativeExtended operator+(NativeExtended a, NativeExtended b) {
    return fromLongDouble(a.value_ + b.value_);
  }
  friend constexpr NativeExtended operator-(NativeExtended a, NativeExtended b) {
    return fromLongDouble(a.value_ - b.value_);
  }
  friend constexpr NativeExtended operator*(NativeExtended a, NativeExtended b) {
    return fromLongDouble(a.value_ * b.value_);
  }
  friend constexpr NativeExtended operator/(NativeExtended a, NativeExtended b) {
    return fromLongDouble(a.value_ / b.value_);
  }
  // Partial because a NaN is unordered: every relational test against it is false.
  friend constexpr std::partial_ordering operator<=>(NativeExtended a, NativeExtended b) {
    return a.value_ <=> b.value_;
  }
  friend constexpr bool operator==(NativeExtended a, NativeExtended b) { return a.value_ == b.value_; }

  // The nearest single, ties to even.
  friend constexpr float toSingle(NativeExtended value) { return static_cast<float>(value.value_); }

 private:
  struct Raw {};
  // The tag keeps this apart from the float constructor, which would first round a long double to
  // single.
  constexpr NativeExtended(long double value, Raw) : value_(value) {}

  long double value_ = 0.0L;
};

}  // namespace zchart

#endif
