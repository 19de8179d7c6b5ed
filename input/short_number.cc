/*
 * Reads a real or an integer from the front of a text in one pass, giving its length and value, or
 * nothing when a fuller reading must decide. Both scanners refuse a text whose number runs to its
 * very end, since more digits could follow. The real scanner gathers the digits into one integer
 * and a power of ten, and converts only when both are exact as floats.
 */
#include "input/short_number.h"

namespace zchart {

namespace {

constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// 10^10 is 2^10 times 9765625, which fits a float's 24-bit significand; 5^11 no longer does.
constexpr std::int64_t kLargestExactPower = 10;
constexpr std::uint64_t kLargestExactInteger = 1u << 24;
// Past this many digits, leading zeros included, the integer could
// overflow; such texts go the long way.
constexpr int kMostDigits = 19;
// Written exponents beyond this decide the value by their own rule.
constexpr std::int64_t kLargestPlainExponent = 4932;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<ShortReal> scanShortReal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // "INF" and "NAN" are the full reading's.
  if (p == end || *p == 'I' || *p == 'N') return std::nullopt;

  // The integer may wrap on a long text, which is then refused by its count.
  std::uint64_t mantissa = 0;
  const char* const integerStart = p;
  for (; p != end && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  const auto integerDigits = p - integerStart;
  std::ptrdiff_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p != end && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    fractionDigits = p - fractionStart;
  }
  const auto digits = integerDigits + fractionDigits;
  if (p == end || digits == 0 || digits > kMostDigits) return std::nullopt;
  // For "12.34e3" the mantissa is 1234 and the power -2, then 1 with the exponent, giving 12340.
  std::int64_t power = -fractionDigits;

  if (*p == 'e' || *p == 'E') {
    if (++p == end) return std::nullopt;
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') {
      if (++p == end) return std::nullopt;
    }
    std::int64_t exponent = 0;
    for (; p != end && isDigit(*p); ++p) {
      exponent = exponent * 10 + (*p - '0');
      // Tested at each digit, so a long exponent cannot overflow.
      if (exponent > kLargestPlainExponent) return std::nullopt;
    }
    if (p == end) return std::nullopt;
    power += negativeExponent ? -exponent : exponent;
  }

  const auto length = static_cast<std::size_t>(p - text.data());
  // Zero needs no power, so "0e50" is settled here before the range test, and "-0" keeps its sign.
  if (mantissa == 0) return ShortReal{length, negative ? -0.0f : 0.0f};
  if (mantissa > kLargestExactInteger || power < -kLargestExactPower || power > kLargestExactPower) {
    return std::nullopt;
  }
  const float integer = static_cast<float>(mantissa);
  // Both operands are exact, so the single operation rounds once, to the nearest float.
  const float magnitude = power < 0 ? integer / kExactPowersOfTen[-power] : integer * kExactPowersOfTen[power];
  return ShortReal{length, negative ? -magnitude : magnitude};
}

std::optional<ShortInteger> scanShortInteger(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  if (p == end || !isDigit(*p)) return std::nullopt;
  std::uint16_t value = 0;
  // Wraps modulo 65536: 65537 gives 1, and 40000 comes out as -25536.
  for (; p != end && isDigit(*p); ++p) value = static_cast<std::uint16_t>(value * 10u + unsigned(*p - '0'));
  if (p == end) return std::nullopt;
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return ShortInteger{static_cast<std::size_t>(p - text.data()), static_cast<std::int16_t>(value)};
}

}  // namespace zchart
