/*
 * Reads each number by one of two routes: a fast scan over the bytes already buffered, or a
 * character-at-a-time reading when that scan declines. The fast route takes nothing from the
 * stream until it has succeeded, so the plain one starts at the same character.
 */
#include "input/value_scanner.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "input/data_file_format.h"
#include "input/decimal_to_single.h"
#include "input/number_syntax.h"
#include "input/short_number.h"

namespace zchart {

using data_file::isWhiteSpace;

bool ValueScanner::skipWhiteSpace() {
  characters_.takeWhile(isWhiteSpace);
  return characters_.peek() != CharacterStream::kEnd;
}

std::optional<std::int16_t> ValueScanner::readInteger() {
  const std::string_view text = characters_.buffered();
  const char* const last = text.data() + text.size();
  // A null end means the scan declined. Otherwise the count runs from the start of the buffer, so
  // skipped white space is taken too: two blanks and "42" take 4 characters.
  if (const auto integer = scanShortInteger(skipShortWhiteSpace(text.data()), last); integer.end) {
    characters_.take(static_cast<std::size_t>(integer.end - text.data()));
    return integer.value;
  }
  return readIntegerPlainly();
}

std::optional<std::int16_t> ValueScanner::readIntegerPlainly() {
  if (!skipWhiteSpace()) return std::nullopt;
  const syntax::IntegerText text = syntax::readIntegerText(characters_);
  if (!text.found) return std::nullopt;
  // Values beyond 16 bits wrap: 65535 gives -1, 40000 gives -25536.
  return static_cast<std::int16_t>(text.value);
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

namespace {

// Every digit of the mantissa, kept as the rounding needs them.
struct DecimalDigits {
  DecimalNumber& number;
  void add(int digit, bool afterPoint) { number.addMantissaDigit(static_cast<char>('0' + digit), afterPoint); }
};

}  // namespace

std::optional<float> ValueScanner::readRealPlainly() {
  if (!skipWhiteSpace()) return std::nullopt;
  DecimalNumber number;
  DecimalDigits digits{number};
  const syntax::RealText text = syntax::readRealText(characters_, digits);
  number.negative = text.negative;
  switch (text.kind) {
    // The letters are still in the stream here, for readSpecialValue() to match.
    case syntax::RealText::Kind::Special: return readSpecialValue(text.negative);
    case syntax::RealText::Kind::NoNumber: return std::nullopt;
    case syntax::RealText::Kind::Number: break;
  }
  number.writtenExponent = text.writtenExponent;
  return roundToSingle(number);
}

std::optional<float> ValueScanner::readSpecialValue(bool negative) {
  const bool infinity = characters_.peek() == 'I';
  const std::string_view letters = infinity ? "INF" : "NAN";
  for (const char letter : letters) {
    // The mismatched character stays, but the letters matched before it are gone: "+INX" stops at
    // the X.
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
    if (data_file::endsWord(character)) return false;
    // Characters that don't fit are still counted and taken, so a result above the storage size
    // means a cut word: 10 characters into 8 bytes store 8 and return 10. No terminator is
    // written.
    if (length < storage.size()) storage[length] = static_cast<char>(character);
    ++length;
    return true;
  });
  return length;
}

}  // namespace zchart
