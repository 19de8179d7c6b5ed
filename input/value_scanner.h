#ifndef ZCHART_INPUT_VALUE_SCANNER_H
#define ZCHART_INPUT_VALUE_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "input/character_stream.h"

namespace zchart {

// Reads the data file's values: integers, real numbers and words, each
// after skipping white space. A value ends at the first character that
// cannot continue it, which stays in place for the next read; a text that
// turns out to be no value uses up what was taken before that character.
class ValueScanner {
 public:
  explicit ValueScanner(ByteSource& source) : characters_(source) {}

  // Decimal digits after an optional sign, taken modulo 65536.
  std::optional<std::int16_t> readInteger();
  // An optional sign, then "INF" or "NAN" (only after a sign) or a mantissa
  // with at most one "." and an optional exponent.
  std::optional<float> readReal();

  // The readings that decide what the data file means, a character at a
  // time. readInteger() and readReal() give exactly what these give, and
  // take the same characters; they only try the fast readings first
  // (input/short_number.h), which either agree or decline.
  std::optional<std::int16_t> readIntegerPlainly();
  std::optional<float> readRealPlainly();
  // Every character up to white space, NUL or the end of the input. Stores
  // as much as `storage` holds and returns the whole length.
  std::size_t readWord(std::span<char> storage);
  // Skips white space; false when the end of the input comes first.
  bool skipWhiteSpace();

  int peek() { return characters_.peek(); }
  // See CharacterStream::buffered().
  std::string_view buffered() { return characters_.buffered(); }
  void take(std::size_t count) { characters_.take(count); }
  bool endReached() const { return characters_.endReached(); }
  bool failed() const { return characters_.failed(); }

 private:
  std::optional<float> readSpecialValue(bool negative);

  CharacterStream characters_;
};

}  // namespace zchart

#endif
