#include "input/value_scanner.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "input/decimal_to_single.h"

namespace zchart {

namespace {

bool isWhiteSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ValueScanner::skipWhiteSpace() {
  for (;;) {
    const int c = characters_.peek();
    if (c == CharacterStream::kEnd) return false;
    if (!isWhiteSpace(c)) return true;
    characters_.take();
  }
}

std::optional<std::int16_t> ValueScanner::readInteger() {
  if (!skipWhiteSpace()) return std::nullopt;
  int c = characters_.peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    characters_.take();
    c = characters_.peek();
  }
  if (!isDigit(c)) return std::nullopt;
  std::uint16_t value = 0;
  do {
    value = static_cast<std::uint16_t>(value * 10u + unsigned(c - '0'));
    characters_.take();
    c = characters_.peek();
  } while (isDigit(c));
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

std::optional<float> ValueScanner::readReal() {
  if (!skipWhiteSpace()) return std::nullopt;
  DecimalNumber number;
  int c = characters_.peek();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    characters_.take();
    c = characters_.peek();
    if (c == 'I' || c == 'N') return readSpecialValue(number.negative);
  }

  bool seenPoint = false;
  bool seenDigit = false;
  for (;; c = characters_.peek()) {
    if (isDigit(c)) {
      number.addMantissaDigit(static_cast<char>(c), seenPoint);
      seenDigit = true;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    characters_.take();
  }
  if (!seenDigit) return std::nullopt;

  if (c == 'e' || c == 'E') {
    characters_.take();
    c = characters_.peek();
    const bool negativeExponent = c == '-';
    if (c == '+' || c == '-') {
      characters_.take();
      c = characters_.peek();
    }
    std::int32_t magnitude = 0;
    for (; isDigit(c); c = characters_.peek()) {
      if (magnitude < DecimalNumber::kExponentClamp) magnitude = magnitude * 10 + (c - '0');
      characters_.take();
    }
    number.writtenExponent = negativeExponent ? -magnitude : magnitude;
  }
  return roundToSingle(number);
}

std::optional<float> ValueScanner::readSpecialValue(bool negative) {
  const bool infinity = characters_.peek() == 'I';
  const std::string_view letters = infinity ? "INF" : "NAN";
  for (const char letter : letters) {
    if (characters_.peek() != letter) return std::nullopt;
    characters_.take();
  }
  const float magnitude = infinity ? std::numeric_limits<float>::infinity()
                                   : std::numeric_limits<float>::quiet_NaN();
  return negative ? -magnitude : magnitude;
}

std::size_t ValueScanner::readWord(std::span<char> storage) {
  if (!skipWhiteSpace()) return 0;
  std::size_t length = 0;
  for (int c = characters_.peek(); c != CharacterStream::kEnd && c != '\0' && !isWhiteSpace(c);
       c = characters_.peek()) {
    if (length < storage.size()) storage[length] = static_cast<char>(c);
    ++length;
    characters_.take();
  }
  return length;
}

}  // namespace zchart
