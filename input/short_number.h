#ifndef ZCHART_INPUT_SHORT_NUMBER_H
#define ZCHART_INPUT_SHORT_NUMBER_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "input/number_syntax.h"

namespace zchart {

// The fast readings of values that lie whole in the text already read in:
// scanned in place with a pointer, the mantissa built as an integer as it
// goes. Each takes the text [first, last), which must be followed by a NUL
// byte and 32 more readable bytes (the character stream keeps them there),
// and gives where the value ends and the value the full reading would give,
// or a null end when the full reading must decide: the value runs to
// `last`, is no value, or is too long to convert here.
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

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text in place as the number syntax reads characters. No end pointer:
// no number takes the NUL after the text, so every reading stops there at
// the latest, and the caller then sees whether it reached the end.
struct TextCharacters {
  const char* p;
  int peek() const { return static_cast<unsigned char>(*p); }
  void take() { ++p; }
  template <typename Keep>
  void takeWhile(Keep&& keep) {
    while (keep(static_cast<unsigned char>(*p))) ++p;
  }
};

// The mantissa's digits as one integer, which wraps on a long run (then
// refused by the count), and how many of them follow the point.
struct ShortDigits {
  std::uint64_t mantissa = 0;
  std::int64_t count = 0;
  std::int64_t fractionDigits = 0;
  void add(int digit, bool afterPoint) {
    mantissa = mantissa * 10 + static_cast<unsigned>(digit);
    ++count;
    fractionDigits += afterPoint;
  }
};

// scanShortReal a character at a time, for any length and an exponent: the
// number syntax read in place, then converted when that is exact.
inline ShortValue<float> scanShortRealByCharacters(const char* first, const char* last) {
  constexpr ShortValue<float> kUndecided{nullptr, 0.0f};
  TextCharacters characters{first};
  ShortDigits digits;
  const syntax::RealText text = syntax::readRealText(characters, digits);
  // A text that reaches `last` may go on in the next block; "INF", "NAN"
  // and texts that are no number are the plain reading's.
  if (characters.p == last || text.kind != syntax::RealText::Kind::Number || digits.count > kMostDigits) {
    return kUndecided;
  }
  if (digits.mantissa == 0) return {characters.p, text.negative ? -0.0f : 0.0f};
  const std::int64_t power = std::int64_t{text.writtenExponent} - digits.fractionDigits;
  if (digits.mantissa > kLargestExactInteger ||
      static_cast<std::uint64_t>(power + kLargestExactPower) > std::uint64_t{2 * kLargestExactPower}) {
    return kUndecided;
  }
  const float integer = static_cast<float>(digits.mantissa);
  const float magnitude = power < 0 ? integer / kExactPowersOfTen[-power] : integer * kExactPowersOfTen[power];
  return {characters.p, text.negative ? -magnitude : magnitude};
}

// Eight bytes from `p` as one integer with the first in its lowest byte.
inline std::uint64_t loadEightBytes(const char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return word;
}

// The number that eight digit values written as bytes give, the first in
// the lowest byte and the most significant: neighbours are joined into
// two-digit values, those into four-digit ones, those into the whole, each
// step one multiplication that no lane overflows.
inline std::uint64_t eightDigitsValue(std::uint64_t digits) {
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
  return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
}

// A byte's top bit is set here when it is below '0' (the subtraction wraps)
// or above '9' (the addition reaches 0x80, or the subtraction does for
// bytes from 0xB0). Carries and borrows run only upward, so the flags are
// exact up to the first byte that is no digit, and that one's is set.
inline std::uint64_t noDigitFlags(std::uint64_t word) {
  return ((word + 0x4646464646464646u) | (word - 0x3030303030303030u)) & 0x8080808080808080u;
}

}  // namespace detail

// A real number of at most eight significant digits whose decimal point and
// exponent put it within 10^±10 of an integer of at most 2^24: both are
// exact in single precision, so one operation rounds correctly. The usual
// plain decimal, at most eight bytes after the sign with no exponent, is
// taken from one eight-byte word without a branch on its shape; the rest
// go a character at a time.
inline ShortValue<float> scanShortReal(const char* first, const char* last) {
  using namespace detail;
  constexpr ShortValue<float> kUndecided{nullptr, 0.0f};
  const char* p = first;
  const bool negative = *p == '-';
  p += (*p == '-') | (*p == '+');
  const std::uint64_t word = loadEightBytes(p);
  // 8 when the word holds digits only.
  const auto integerEnd = static_cast<unsigned>(std::countr_zero(noDigitFlags(word))) / 8;
  const bool point = (integerEnd < 8) & (p[integerEnd] == '.');
  // With the point read as a '0', the digits after it continue the run.
  const std::uint64_t pointAsZero = word + (std::uint64_t{point} << ((8 * integerEnd + 1) & 63));
  const auto fractionEnd = static_cast<unsigned>(std::countr_zero(noDigitFlags(pointAsZero))) / 8;
  // Chosen by a mask: a branch on whether there is a point would be
  // mispredicted whenever files mix values with and without decimals.
  const unsigned pointMask = 0u - unsigned{point};
  const unsigned end = (fractionEnd & pointMask) | (integerEnd & ~pointMask);
  // A value that fills the word must end right after it.
  if (end == 8 && (isDigit(p[8]) || p[8] == '.')) return scanShortRealByCharacters(first, last);
  p += end;
  // 'E' | 0x20 is 'e', and no other byte gives it.
  if ((*p | 0x20) == 'e') return scanShortRealByCharacters(first, last);
  const unsigned digits = end - unsigned{point};
  if (p == last || digits == 0) return kUndecided;

  // The digit values with the point taken out: what lies above it moves
  // down a byte. Then the digits go to the top, zeros beneath them. Masks
  // rather than branches, as whether a value has decimals varies.
  const std::uint64_t digitValues = pointAsZero & 0x0F0F0F0F0F0F0F0Fu;
  const std::uint64_t kept = ((std::uint64_t{1} << ((8 * integerEnd) & 63)) - 1) | (std::uint64_t{point} - 1);
  const std::uint64_t joined = (digitValues & kept) | ((digitValues >> 8) & ~kept);
  const std::uint64_t mantissa = eightDigitsValue(joined << (64 - 8 * digits));
  if (mantissa > kLargestExactInteger) return kUndecided;
  const unsigned fractionDigits = end - integerEnd - unsigned{point};
  const float magnitude = static_cast<float>(mantissa) / kExactPowersOfTen[fractionDigits];
  // The sign as a bit, not a branch: signs of measured reactances are a coin
  // toss to a branch predictor.
  const std::uint32_t sign = std::uint32_t{negative} << 31;
  return {p, std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ sign)};
}

// Decimal digits after an optional sign, taken modulo 65536.
inline ShortValue<std::int16_t> scanShortInteger(const char* first, const char* last) {
  using namespace detail;
  constexpr ShortValue<std::int16_t> kUndecided{nullptr, 0};
  // A single digit, as pen numbers are, without the loop.
  const unsigned firstDigit = static_cast<unsigned char>(first[0]) - unsigned{'0'};
  const unsigned secondDigit = static_cast<unsigned char>(first[1]) - unsigned{'0'};
  if (firstDigit <= 9 && secondDigit > 9 && first + 1 != last) {
    return {first + 1, static_cast<std::int16_t>(firstDigit)};
  }
  detail::TextCharacters characters{first};
  const syntax::IntegerText text = syntax::readIntegerText(characters);
  // A text that reaches `last` may go on in the next block.
  if (!text.found || characters.p == last) return kUndecided;
  return {characters.p, static_cast<std::int16_t>(text.value)};
}

// The first character from `first` on that is not white space: `last` at
// the latest, as the NUL after the text is none.
inline const char* skipShortWhiteSpace(const char* first) {
  // The usual cases first: one blank or LF before a value, or none. Every
  // byte above the blank is no white space.
  const auto next = static_cast<unsigned char>(first[1]);
  if (next > ' ' && (*first == ' ' || *first == '\n')) return first + 1;
  while (static_cast<unsigned char>(*first) <= ' ') {
    const auto c = static_cast<unsigned char>(*first);
    if (c != ' ' && c - 0x09u > 0x0Du - 0x09u) return first;
    ++first;
  }
  return first;
}

}  // namespace zchart

#endif
