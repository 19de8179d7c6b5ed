/*
 * Converts the resolution argument by hand in unsigned 16-bit steps, so that overlong input wraps
 * instead of failing.
 */
#include "app/resolution.h"

namespace zchart {

std::int16_t convertResolution(std::string_view argument) {
  std::size_t i = 0;
  while (i < argument.size() && (argument[i] == ' ' || (argument[i] >= 0x09 && argument[i] <= 0x0D))) {
    ++i;
  }
  const bool negative = i < argument.size() && argument[i] == '-';
  if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) ++i;
  std::uint16_t value = 0;
  for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i) {
    // Wraps at each digit: 65537 gives 1, and 40000 comes back as -25536.
    value = static_cast<std::uint16_t>(value * 10u + unsigned(argument[i] - '0'));
  }
  // For -1 this gives 65535, returned as -1.
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

}  // namespace zchart
