#include "input/value_scanner.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "input/decimal_to_single.h"
#include "input/short_number.h"

namespace zchart {

namespace {

bool isWhiteSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ValueScanner::skipWhiteSpace() {
  characters_.takeWhile(isWhiteSpace);
  return characters_.peek() != CharacterStream::kEnd;
}

std::optional<std::int16_t> ValueScanner::readInteger() {
  const std::string_view text = characters_.buffered();
  const char* const last = text.data() + text.size();
  if (const auto integer = scanShortInteger(skipShortWhiteSpace(text.data()), last); integer.end) {
    characters_.take(static_cast<std::size_t>(integer.end - text.data()));
    return integer.value;
  }
  return readIntegerPlainly();
}

std::optional<std::int16_t> ValueScanner::readIntegerPlainly() {
  if (!skipWhiteSpace()) return std::nullopt;
  int c = characters_.peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    characters_.take();
    c = characters_.peek();
  }
  if (!isDigit(c)) return std::nullopt;
  std::uint16_t value = 0;
  characters_.takeWhile([&](int digit) {
    if (!isDigit(digit)) return false;
    value = static_cast<std::uint16_t>(value * 10u + unsigned(digit - '0'));
    return true;
  });
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

std::optional<float> ValueScanner::readReal() {
  const std::string_view text = characters_.buffered();
  const char* const last = text.data() + text.size();
  if (const auto real = scanShortReal(skipShortWhiteSpace(text.data()), last); real.end) {
    characters_.take(static_cast<std::size_t>(real.end - text.data()));
    return real.value;
  }
  return readRealPlainly();
}

std::optional<float> ValueScanner::readRealPlainly() {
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
  characters_.takeWhile([&](int character) {
    if (isDigit(character)) {
      number.addMantissaDigit(static_cast<char>(character), seenPoint);
      seenDigit = true;
      return true;
    }
    if (character == '.' && !seenPoint) {
      seenPoint = true;
      return true;
    }
    return false;
  });
  if (!seenDigit) return std::nullopt;

  c = characters_.peek();
  if (c == 'e' || c == 'E') {
    characters_.take();
    const int sign = characters_.peek();
    const bool negativeExponent = sign == '-';
    if (sign == '+' || sign == '-') characters_.take();
    std::int32_t magnitude = 0;
    characters_.takeWhile([&](int digit) {
      if (!isDigit(digit)) return false;
      if (magnitude < DecimalNumber::kExponentClamp) magnitude = magnitude * 10 + (digit - '0');
      return true;
    });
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
  characters_.takeWhile([&](int character) {
    if (character == '\0' || isWhiteSpace(character)) return false;
    if (length < storage.size()) storage[length] = static_cast<char>(character);
    ++length;
    return true;
  });
  return length;
}

}  // namespace zchart
