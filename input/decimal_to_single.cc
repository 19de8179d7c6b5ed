#include "input/decimal_to_single.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace zchart {

namespace {

constexpr std::int32_t kLargestWrittenExponent = 4932;
// 10^38 < 2^127 < 2^128 < 10^39, and 10^-46 < 10^-45 < 2^-149 < 10^-44.
constexpr std::int64_t kLeadingPowerOfTopBinade = 38;
constexpr std::int64_t kLeadingPowerOfSmallestDenormal = -45;
// The significant digits of 2^-149.
constexpr std::string_view kSmallestDenormalDigits =
    "140129846432481707092372958328991613128026194187651577175706828388979108"
    "268586060148663818836212158203125";

float withSign(const DecimalNumber& number, float magnitude) {
  return number.negative ? -magnitude : magnitude;
}

// For a number whose leading digit stands for 10^38: its magnitude when it
// lies at 2^127 or above (the top binade truncates, 2^128 and above are
// infinite), nullopt below 2^127.
std::optional<float> topBinadeMagnitude(const DecimalNumber& number) {
  constexpr int kIntegerDigits = 39;
  // The integer part in four 32-bit digits, least significant first, which
  // any target multiplies without a 128-bit type.
  std::uint32_t integerPart[4] = {};
  for (int i = 0; i < kIntegerDigits; ++i) {
    std::uint64_t carry = i < number.digitCount ? unsigned(number.digits[i] - '0') : 0u;
    for (std::uint32_t& part : integerPart) {
      carry += std::uint64_t{part} * 10;
      part = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) return std::numeric_limits<float>::infinity();
  }
  if ((integerPart[3] >> 31) == 0) return std::nullopt;
  // Single-precision values in this binade are the multiples of 2^104.
  return std::ldexp(static_cast<float>(integerPart[3] >> 8), 104);
}

// For a number whose leading digit stands for 10^-45: whether it is below
// 2^-149. The sticky digit stands for any nonzero digits that were dropped.
bool belowSmallestDenormal(const DecimalNumber& number) {
  const std::string_view kept(number.digits, static_cast<std::size_t>(number.digitCount));
  const std::string_view sticky = number.droppedNonzero ? "1" : "";
  std::size_t i = 0;
  for (; i < kSmallestDenormalDigits.size(); ++i) {
    char digit = '0';
    if (i < kept.size()) {
      digit = kept[i];
    } else if (i == kept.size() && !sticky.empty()) {
      digit = sticky[0];
    }
    if (digit != kSmallestDenormalDigits[i]) return digit < kSmallestDenormalDigits[i];
  }
  return false;
}

}  // namespace

float roundToSingle(const DecimalNumber& number) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (number.digitCount == 0) return withSign(number, 0.0f);
  if (number.writtenExponent > kLargestWrittenExponent) return withSign(number, kInfinity);
  if (number.writtenExponent < -kLargestWrittenExponent) return withSign(number, 0.0f);

  const std::int64_t lastDigitPower = number.scale + number.writtenExponent;
  const std::int64_t leadingPower = lastDigitPower + number.digitCount - 1;
  if (leadingPower > kLeadingPowerOfTopBinade) return withSign(number, kInfinity);
  if (leadingPower < kLeadingPowerOfSmallestDenormal) return withSign(number, 0.0f);
  if (leadingPower == kLeadingPowerOfTopBinade) {
    if (const auto magnitude = topBinadeMagnitude(number)) return withSign(number, *magnitude);
  }

  // The kept digits, then one nonzero digit in place of any nonzero dropped
  // ones: that text lies on the same side of every rounding boundary as the
  // whole number does.
  char text[DecimalNumber::kMaxDigits + 1 + 1 + 8];
  char* end = std::copy(number.digits, number.digits + number.digitCount, text);
  std::int64_t textPower = lastDigitPower;
  if (number.droppedNonzero) {
    *end++ = '1';
    --textPower;
  }
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, textPower).ptr;

  float magnitude = 0.0f;
  const auto result = std::from_chars(text, end, magnitude);
  // Overflow cannot reach here, so out of range means an underflow to zero.
  if (result.ec == std::errc::result_out_of_range) return withSign(number, 0.0f);
  if (leadingPower == kLeadingPowerOfSmallestDenormal &&
      magnitude == std::numeric_limits<float>::denorm_min() && belowSmallestDenormal(number)) {
    return withSign(number, 0.0f);
  }
  return withSign(number, magnitude);
}

}  // namespace zchart
