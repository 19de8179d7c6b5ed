#include "touchstone/decimal_number.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zchart::touchstone {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at the front of `text`.
std::size_t digitRun(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count])) ++count;
  return count;
}

bool isDecimalSyntax(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t wholeDigits = digitRun(text);
  text.remove_prefix(wholeDigits);
  std::size_t fractionDigits = 0;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fractionDigits = digitRun(text);
    text.remove_prefix(fractionDigits);
  }
  if (wholeDigits + fractionDigits == 0) return false;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const std::size_t exponentDigits = digitRun(text);
    if (exponentDigits == 0) return false;
    text.remove_prefix(exponentDigits);
  }
  return text.empty();
}

// Whether a number of valid syntax has a magnitude below 1, judged from the
// place of its first nonzero digit and its exponent.
bool isBelowOne(std::string_view text) {
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  long long order = 0;  // the power of ten of the first nonzero digit
  bool found = false;
  std::size_t index = 0;
  long long wholeDigits = static_cast<long long>(digitRun(text));
  for (; index < text.size() && text[index] != 'e' && text[index] != 'E'; ++index) {
    const char c = text[index];
    if (c == '.' || found) continue;
    if (c != '0') {
      found = true;
      order = index < static_cast<std::size_t>(wholeDigits)
                  ? wholeDigits - 1 - static_cast<long long>(index)
                  : wholeDigits - static_cast<long long>(index);
    }
  }
  if (!found) return true;
  long long exponent = 0;
  if (index < text.size()) {
    std::string_view written = text.substr(index + 1);
    const bool negative = written.front() == '-';
    if (written.front() == '+' || written.front() == '-') written.remove_prefix(1);
    for (const char c : written) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return order + exponent < 0;
}

using detail::digitValuesValue;
using detail::kExactMantissas;
// Below this, eight more digits keep a mantissa below 2^53.
constexpr std::uint64_t kRoomForEightDigits = kExactMantissas / 100'000'000;

// Whether the eight bytes of a little-endian word are all digits: each
// byte's high half is 3, and stays 3 when 6 is added.
bool eightDigits(std::uint64_t bytes) {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
  return ((bytes & kHighHalves) | (((bytes + 0x0606060606060606) & kHighHalves) >> 4)) == 0x3333333333333333;
}

// The same of eight digits' bytes.
constexpr std::uint64_t eightDigitsValue(std::uint64_t bytes) { return digitValuesValue(bytes - 0x3030303030303030); }

// Appends whole groups of eight digits from `at` on to `value` while
// `value` is below `limit`, where the byte order allows it.
inline void takeEightDigitGroups(const char*& at, const char* end, std::uint64_t& value, std::uint64_t limit) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - at >= 8 && value < limit) {
      std::uint64_t bytes;
      std::memcpy(&bytes, at, sizeof bytes);
      if (!eightDigits(bytes)) break;
      value = value * 100'000'000 + eightDigitsValue(bytes);
      at += 8;
    }
  }
}

// Appends the digits from `at` on to `mantissa` and returns their end;
// nullptr when that would reach 2^53.
inline const char* takeDigits(const char* at, const char* end, std::uint64_t& mantissa) {
  std::uint64_t value = mantissa;
  takeEightDigitGroups(at, end, value, kRoomForEightDigits);
  for (; at != end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit > 9) break;
    if (value >= kExactMantissas / 10) return nullptr;
    value = value * 10 + digit;
  }
  mantissa = value;
  return at;
}

// Reads the run of digits from `at` up to `end` into `value` and returns
// their count; more than 19 digits may leave `value` wrapped, and the
// caller refuses them.
inline int takeRun(const char*& at, const char* end, std::uint64_t& value) {
  const char* const first = at;
  takeEightDigitGroups(at, end, value, std::numeric_limits<std::uint64_t>::max());
  for (; at != end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return static_cast<int>(at - first);
}

#if FLT_EVAL_METHOD == 0
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// mantissa · 10^exponent, rounded once: a mantissa below 2^53 and a power
// of ten up to 10^22 are both exact doubles. nullopt for a larger power.
inline std::optional<double> exactlyScaled(std::uint64_t mantissa, int exponent) {
  constexpr int kLargestPower = 22;
  const double value = static_cast<double>(mantissa);
  if (mantissa == 0) return value;
  if (exponent < -kLargestPower || exponent > kLargestPower) return std::nullopt;
  return exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
}
#endif

}  // namespace

namespace detail {

#if FLT_EVAL_METHOD == 0
// One part after another: the words of exponents, of more digits, of fewer
// bytes. Apart, so that the usual word's reading keeps its registers.
[[gnu::noinline]] std::optional<double> anyWordValue(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at == end) return std::nullopt;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  std::uint64_t mantissa = 0;
  int wholeDigits = 1;
  // Most numbers of network data have one whole digit: no run to look for.
  if (end - at >= 2 && at[1] == '.' && isDigit(*at)) {
    mantissa = static_cast<unsigned char>(*at) - unsigned{'0'};
    ++at;
  } else {
    wholeDigits = takeRun(at, end, mantissa);
  }
  int fractionDigits = 0;
  if (at != end && *at == '.') {
    ++at;
    fractionDigits = takeRun(at, end, mantissa);
  }
  // At most 19 digits: no wrap of 64 bits.
  if (wholeDigits + fractionDigits == 0 || wholeDigits + fractionDigits > 19 || mantissa >= kExactMantissas) {
    return std::nullopt;
  }
  int exponent = -fractionDigits;
  if (at != end) {
    if ((*at | 0x20) != 'e') return std::nullopt;
    ++at;
    const bool negativeExponent = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    const std::ptrdiff_t exponentDigits = end - at;
    if (exponentDigits < 1 || exponentDigits > 3) return std::nullopt;
    int written = 0;
    for (; at != end; ++at) {
      if (!isDigit(*at)) return std::nullopt;
      written = written * 10 + (*at - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  const std::optional<double> value = exactlyScaled(mantissa, exponent);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}
#endif

}  // namespace detail

const char* endOfDigits(const char* at, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t bytes; end - at >= 8; at += 8) {
      std::memcpy(&bytes, at, sizeof bytes);
      if (!eightDigits(bytes)) break;
    }
  }
  while (at != end && isDigit(*at)) ++at;
  return at;
}

// Where doubles are evaluated as doubles, a mantissa below 2^53 and a power
// of ten up to 10^22 are both exact, so one multiplication or division
// rounds the number correctly: the usual numbers of a file need nothing
// more.
std::optional<LeadingNumber> leadingNumber(std::string_view text) {
#if FLT_EVAL_METHOD == 0
  constexpr int kMostExponentDigits = 3;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  std::uint64_t mantissa = 0;
  const char* const whole = at;
  at = takeDigits(at, end, mantissa);
  if (at == nullptr) return std::nullopt;
  std::ptrdiff_t digits = at - whole;
  int exponent = 0;
  if (at != end && *at == '.') {
    const char* const fraction = ++at;
    at = takeDigits(at, end, mantissa);
    if (at == nullptr) return std::nullopt;
    digits += at - fraction;
    exponent = -static_cast<int>(at - fraction);
  }
  if (digits == 0) return std::nullopt;
  if (at != end && (*at == 'e' || *at == 'E')) {
    ++at;
    const bool negativeExponent = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    const char* const exponentDigits = at;
    int written = 0;
    for (; at != end && isDigit(*at) && at - exponentDigits < kMostExponentDigits; ++at) {
      written = written * 10 + (*at - '0');
    }
    if (at == exponentDigits || (at != end && isDigit(*at))) return std::nullopt;
    exponent += negativeExponent ? -written : written;
  }
  const std::optional<double> value = exactlyScaled(mantissa, exponent);
  if (!value) return std::nullopt;
  return LeadingNumber{negative ? -*value : *value, static_cast<std::size_t>(at - begin)};
#else
  (void)text;
  return std::nullopt;
#endif
}

std::optional<double> parseDecimalNumber(std::string_view text) {
  if (const auto number = leadingNumber(text); number && number->length == text.size()) return number->value;
  if (!isDecimalSyntax(text)) return std::nullopt;
  // from_chars takes no leading '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Beyond double range: too small reads as zero, too large has no value.
  if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
    if (!isBelowOne(text)) return std::nullopt;
    return text.front() == '-' ? -0.0 : 0.0;
  }
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> parseCount(std::string_view text) {
  if (text.empty() || digitRun(text) != text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace zchart::touchstone
