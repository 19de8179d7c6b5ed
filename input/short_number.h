#ifndef ZCHART_INPUT_SHORT_NUMBER_H
#define ZCHART_INPUT_SHORT_NUMBER_H

#include <cstdint>

namespace zchart {

// The fast readings of values that lie whole in the text already read in:
// scanned in place with a pointer, the mantissa built as an integer as it
// goes. Each takes the text [first, last), which must be followed by a NUL
// byte (the character stream keeps one there), and gives where the value
// ends and the value the full reading would give, or a null end when the
// full reading must decide: the value runs to `last`, is no value, or is
// too long to convert here.
template <typename Value>
struct ShortValue {
  const char* end;
  Value value;
};

namespace detail {

constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::int64_t kLargestExactPower = 10;
constexpr std::uint64_t kLargestExactInteger = 1u << 24;
// Past this many digits, leading zeros included, the integer could
// overflow; such texts go the long way.
constexpr std::int64_t kMostDigits = 19;
// Written exponents beyond this decide the value by their own rule.
constexpr std::int64_t kLargestPlainExponent = 4932;

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the digits from `first` on into `mantissa`, which wraps on a long
// run; returns where they end, at the NUL after the text at the latest.
inline const char* takeDigits(const char* first, std::uint64_t& mantissa) {
  for (;; ++first) {
    const unsigned digit = static_cast<unsigned char>(*first) - unsigned{'0'};
    if (digit > 9) return first;
    mantissa = mantissa * 10 + digit;
  }
}

}  // namespace detail

// A real number of at most eight significant digits whose decimal point and
// exponent put it within 10^±10 of an integer of at most 2^24: both are
// exact in single precision, so one operation rounds correctly.
inline ShortValue<float> scanShortReal(const char* first, const char* last) {
  using namespace detail;
  constexpr ShortValue<float> kUndecided{nullptr, 0.0f};
  const char* p = first;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // "INF" and "NAN" are the full reading's.
  if (p == last || *p == 'I' || *p == 'N') return kUndecided;

  // The integer may wrap on a long text, which is then refused by its count.
  std::uint64_t mantissa = 0;
  const char* const integerStart = p;
  p = takeDigits(p, mantissa);
  const std::int64_t integerDigits = p - integerStart;
  std::int64_t fractionDigits = 0;
  if (*p == '.') {
    const char* const fractionStart = ++p;
    p = takeDigits(p, mantissa);
    fractionDigits = p - fractionStart;
  }
  const std::int64_t digits = integerDigits + fractionDigits;
  // One to kMostDigits digits, in one unsigned comparison.
  if (p == last || static_cast<std::uint64_t>(digits - 1) >= std::uint64_t{kMostDigits}) return kUndecided;
  std::int64_t power = -fractionDigits;

  if (*p == 'e' || *p == 'E') {
    if (++p == last) return kUndecided;
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') {
      if (++p == last) return kUndecided;
    }
    std::int64_t exponent = 0;
    for (; isDigit(*p); ++p) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > kLargestPlainExponent) return kUndecided;
    }
    if (p == last) return kUndecided;
    power += negativeExponent ? -exponent : exponent;
  }

  if (mantissa == 0) return {p, negative ? -0.0f : 0.0f};
  if (mantissa > kLargestExactInteger ||
      static_cast<std::uint64_t>(power + kLargestExactPower) > std::uint64_t{2 * kLargestExactPower}) {
    return kUndecided;
  }
  const float integer = static_cast<float>(mantissa);
  const float magnitude = power < 0 ? integer / kExactPowersOfTen[-power] : integer * kExactPowersOfTen[power];
  return {p, negative ? -magnitude : magnitude};
}

// Decimal digits after an optional sign, taken modulo 65536.
inline ShortValue<std::int16_t> scanShortInteger(const char* first, const char* last) {
  using namespace detail;
  constexpr ShortValue<std::int16_t> kUndecided{nullptr, 0};
  const char* p = first;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (p == last || !isDigit(*p)) return kUndecided;
  // Wrapping modulo 2^64 keeps the value modulo 2^16.
  std::uint64_t digits = 0;
  p = takeDigits(p, digits);
  if (p == last) return kUndecided;
  auto value = static_cast<std::uint16_t>(digits);
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return {p, static_cast<std::int16_t>(value)};
}

// The first character from `first` on that is not white space: `last` at
// the latest, as the NUL after the text is none.
inline const char* skipShortWhiteSpace(const char* first) {
  for (;; ++first) {
    const auto c = static_cast<unsigned char>(*first);
    if (c != ' ' && c - 0x09u > 0x0Du - 0x09u) return first;
  }
}

}  // namespace zchart

#endif
