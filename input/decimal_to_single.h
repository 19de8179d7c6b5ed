#ifndef ZCHART_INPUT_DECIMAL_TO_SINGLE_H
#define ZCHART_INPUT_DECIMAL_TO_SINGLE_H

#include <cstdint>

namespace zchart {

// A decimal number reduced to what decides its rounding: the leading
// significant digits, whether any digit after them is nonzero, and where
// the decimal point stands. Numbers of any length fit in it.
struct DecimalNumber {
  // Every midpoint between two single-precision values, and 2^-149 itself,
  // has at most 113 significant digits, so digits beyond these can only
  // matter through being nonzero.
  static constexpr int kMaxDigits = 200;
  // Written exponents are held up to this magnitude; anything past 4932
  // decides the value by itself.
  static constexpr std::int32_t kExponentClamp = 100000;

  void addMantissaDigit(char digit, bool afterPoint) {
    if (digitCount == 0 && digit == '0') {
      if (afterPoint) --scale;
    } else if (digitCount < kMaxDigits) {
      digits[digitCount++] = digit;
      if (afterPoint) --scale;
    } else {
      droppedNonzero |= digit != '0';
      if (!afterPoint) ++scale;
    }
  }

  bool negative = false;
  int digitCount = 0;
  bool droppedNonzero = false;
  // The number is digits × 10^(scale + writtenExponent), digits read as an
  // integer.
  std::int64_t scale = 0;
  std::int32_t writtenExponent = 0;
  char digits[kMaxDigits];
};

// The single-precision value of `number`: the exact decimal value rounded to
// nearest, ties to even, except that a zero mantissa gives zero, a written
// exponent beyond ±4932 gives infinity or zero, 2^128 and above give
// infinity, [2^127, 2^128) rounds toward zero, and below 2^-149 gives zero.
float roundToSingle(const DecimalNumber& number);

}  // namespace zchart

#endif
