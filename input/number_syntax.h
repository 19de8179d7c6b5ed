#ifndef ZCHART_INPUT_NUMBER_SYNTAX_H
#define ZCHART_INPUT_NUMBER_SYNTAX_H

#include <cstdint>

#include "input/decimal_to_single.h"

namespace zchart {

// The character grammar of the data file's numbers. It is one of three
// recognisers of that syntax: the plain reading that decides what a file
// means (ValueScanner's, a character at a time) and the reading in place
// (scanShortRealByCharacters in input/short_number.h) both follow this
// grammar; the branch-free reading of a short decimal from one eight-byte
// word (scanShortReal) and the AVX2 line classifier
// (input/usual_record_lines_avx2.cc) recognise their shapes on their own.
// The authority test (tests/syntax_authority_test.cc) holds the two others
// to this grammar's reading on every short numeral.
//
// `Characters` gives peek() (the next character, 0 to 255, or a negative
// value at the end), take() (takes the character peek() returned) and
// takeWhile(keep) (takes characters while keep accepts them).

namespace syntax {

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

struct RealText {
  enum class Kind {
    // A mantissa of at least one digit, and its written exponent.
    Number,
    // A sign and then "I" or "N": the caller reads "INF" or "NAN".
    Special,
    // No digit in the mantissa.
    NoNumber,
  };
  Kind kind;
  bool negative;
  std::int32_t writtenExponent;
};

// An optional sign, then "INF" or "NAN" (only after a sign, left to the
// caller) or a mantissa of digits with at most one ".", and an optional
// exponent: "e" or "E", an optional sign and digits (none reads as 0). The
// mantissa's digits go to digits.add(digit, afterPoint) in order.
template <class Characters, class Digits>
inline RealText readRealText(Characters& characters, Digits& digits) {
  using Kind = RealText::Kind;
  bool negative = false;
  int c = characters.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    characters.take();
    c = characters.peek();
    if (c == 'I' || c == 'N') return {Kind::Special, negative, 0};
  }

  // Digits, then perhaps a point and more digits.
  bool seenDigit = false;
  const auto takeDigits = [&](bool afterPoint) {
    characters.takeWhile([&](int character) {
      if (!isDigit(character)) return false;
      digits.add(character - '0', afterPoint);
      seenDigit = true;
      return true;
    });
  };
  takeDigits(false);
  if (characters.peek() == '.') {
    characters.take();
    takeDigits(true);
  }
  if (!seenDigit) return {Kind::NoNumber, negative, 0};

  std::int32_t exponent = 0;
  c = characters.peek();
  if (c == 'e' || c == 'E') {
    characters.take();
    const int sign = characters.peek();
    const bool negativeExponent = sign == '-';
    if (sign == '+' || sign == '-') characters.take();
    characters.takeWhile([&](int digit) {
      if (!isDigit(digit)) return false;
      if (exponent < DecimalNumber::kExponentClamp) exponent = exponent * 10 + (digit - '0');
      return true;
    });
    if (negativeExponent) exponent = -exponent;
  }
  return {Kind::Number, negative, exponent};
}

struct IntegerText {
  // False when no digit follows the optional sign.
  bool found;
  std::uint16_t value;
};

// Decimal digits after an optional sign, taken modulo 65536.
template <class Characters>
inline IntegerText readIntegerText(Characters& characters) {
  int c = characters.peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    characters.take();
    c = characters.peek();
  }
  if (!isDigit(c)) return {false, 0};
  std::uint16_t value = 0;
  characters.takeWhile([&](int digit) {
    if (!isDigit(digit)) return false;
    value = static_cast<std::uint16_t>(value * 10u + unsigned(digit - '0'));
    return true;
  });
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return {true, value};
}

}  // namespace syntax

}  // namespace zchart

#endif
