#include "bench/generated_number.h"

#include <cstdint>
#include <cstdlib>

namespace zchart::bench {

namespace {

constexpr int kLongMantissaDigits = 25;
constexpr std::uint64_t kLimit = 500;

// A decimal number as the digits of its magnitude (no leading zeros; "0" for
// zero) of which the last `fractionDigits` stand after the point.
struct Decimal {
  bool negative = false;
  int digitCount = 0;
  int fractionDigits = 0;
  char digits[kLongMantissaDigits];
};

Decimal fromInteger(bool negative, std::uint64_t magnitude, int fractionDigits) {
  Decimal number;
  number.negative = negative && magnitude != 0;
  number.fractionDigits = fractionDigits;
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) number.digits[number.digitCount++] = reversed[--count];
  return number;
}

// Up to the limit with 0 to 3 decimals, each count of decimals equally likely.
Decimal drawShort(SplitMix& random, bool withSign) {
  const int fractionDigits = static_cast<int>(random.below(4));
  std::uint64_t scale = 1;
  for (int i = 0; i < fractionDigits; ++i) scale *= 10;
  const std::uint64_t span = kLimit * scale;
  if (!withSign) return fromInteger(false, random.below(span + 1), fractionDigits);
  const std::uint64_t shifted = random.below(2 * span + 1);
  return shifted < span ? fromInteger(true, span - shifted, fractionDigits)
                        : fromInteger(false, shifted - span, fractionDigits);
}

// Below the limit in magnitude, with exactly kLongMantissaDigits significant digits.
Decimal drawLong(SplitMix& random, bool withSign) {
  const bool negative = withSign && random.below(2) == 1;
  const std::uint64_t integerPart = random.below(kLimit);
  Decimal number;
  if (integerPart == 0) {
    number.digits[number.digitCount++] = static_cast<char>('1' + random.below(9));
  } else {
    number = fromInteger(false, integerPart, 0);
  }
  number.negative = negative;
  number.fractionDigits = integerPart == 0 ? kLongMantissaDigits : kLongMantissaDigits - number.digitCount;
  while (number.digitCount < kLongMantissaDigits) {
    number.digits[number.digitCount++] = static_cast<char>('0' + random.below(10));
  }
  return number;
}

std::size_t writePlain(const Decimal& number, char* text) {
  char* out = text;
  if (number.negative) *out++ = '-';
  const int integerDigits = number.digitCount - number.fractionDigits;
  if (integerDigits <= 0) *out++ = '0';
  for (int i = 0; i < integerDigits; ++i) *out++ = number.digits[i];
  if (number.fractionDigits > 0) {
    *out++ = '.';
    for (int i = integerDigits; i < 0; ++i) *out++ = '0';
    for (int i = integerDigits < 0 ? 0 : integerDigits; i < number.digitCount; ++i) *out++ = number.digits[i];
  }
  return static_cast<std::size_t>(out - text);
}

// One digit before the point, as in 1.234e2 or 5E-3. The letter's case
// follows the last digit rather than the random sequence, so that a seed
// gives the same values in either form.
std::size_t writeExponentForm(const Decimal& number, char* text) {
  char* out = text;
  if (number.negative) *out++ = '-';
  *out++ = number.digits[0];
  if (number.digitCount > 1) {
    *out++ = '.';
    for (int i = 1; i < number.digitCount; ++i) *out++ = number.digits[i];
  }
  *out++ = (number.digits[number.digitCount - 1] & 1) == 0 ? 'e' : 'E';
  const int exponent = number.digits[0] == '0' ? 0 : number.digitCount - 1 - number.fractionDigits;
  if (exponent < 0) *out++ = '-';
  const int magnitude = std::abs(exponent);
  if (magnitude >= 10) *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return static_cast<std::size_t>(out - text);
}

std::size_t writeNumber(SplitMix& random, NumberStyle style, bool withSign, char* text) {
  const Decimal number = style.longMantissa ? drawLong(random, withSign) : drawShort(random, withSign);
  return style.exponentForm ? writeExponentForm(number, text) : writePlain(number, text);
}

}  // namespace

std::size_t writeResistance(SplitMix& random, NumberStyle style, char* text) {
  return writeNumber(random, style, false, text);
}

std::size_t writeReactance(SplitMix& random, NumberStyle style, char* text) {
  return writeNumber(random, style, true, text);
}

}  // namespace zchart::bench
