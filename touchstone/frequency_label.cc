#include "touchstone/frequency_label.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "touchstone/hertz_units.h"

namespace zchart::touchstone {

namespace {

// Plain digits up to this many characters ("0.000123", "123000000").
constexpr std::size_t kMaxPlainLength = 10;
// Relative differences up to four units in the last place of a double.
constexpr double kRoundingNoise = 4 * std::numeric_limits<double>::epsilon();

std::uint64_t powerOfTen(int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

double decimalValue(std::uint64_t digits, int exponent) {
  const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

// The edge in the unit 10^unitExponent Hz, written exactly.
std::string number(const BandEdge& edge, int unitExponent) {
  if (edge.digits == 0) return "0";
  const std::string digits = std::to_string(edge.digits);
  const int shift = edge.exponent - unitExponent;
  std::string plain;
  if (shift >= 0) {
    plain = digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    const int point = static_cast<int>(digits.size()) + shift;
    if (point > 0) {
      plain = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    } else {
      plain = "0.";
      plain.append(static_cast<std::size_t>(-point), '0').append(digits);
    }
  }
  if (plain.size() <= kMaxPlainLength) return plain;
  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific.append(".").append(digits, 1);
  scientific.append("e").append(
      std::to_string(edge.exponent + static_cast<int>(digits.size()) - 1 - unitExponent));
  return scientific;
}

}  // namespace

BandEdge roundEdge(double hertz, int significantDigits, Rounding rounding) {
  if (hertz == 0.0) return BandEdge{0, 0, 0.0};
  char text[64];
  // A value that has a short decimal is that decimal, even where printing
  // more digits would show the double's own error (subnormal values).
  const auto shortest = std::to_chars(text, text + sizeof text - 1, hertz, std::chars_format::scientific).ptr;
  *shortest = '\0';
  const auto significant = std::count_if(text, std::find(text, shortest, 'e'),
                                         [](char c) { return c >= '0' && c <= '9'; });
  if (significant > significantDigits) {
    std::snprintf(text, sizeof text, "%.*e", significantDigits - 1, hertz);
  }
  char* exponentStart = nullptr;
  std::uint64_t digits = 0;
  for (char* at = text; *at != '\0'; ++at) {
    if (*at == 'e') {
      exponentStart = at + 1;
      break;
    }
    if (*at >= '0' && *at <= '9') digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  const int digitCount = static_cast<int>(std::to_string(digits).size());
  int exponent = static_cast<int>(std::strtol(exponentStart, nullptr, 10)) - (digitCount - 1);
  const std::uint64_t smallest = powerOfTen(digitCount - 1);
  const double nearest = decimalValue(digits, exponent);
  // A frequency a few units of the last place from a short decimal is that
  // decimal, computed with rounding noise (3000.000000000001 MHz is 3 GHz):
  // it moves no edge outward.
  if (std::fabs(nearest - hertz) <= kRoundingNoise * hertz) rounding = Rounding::Nearest;
  if (rounding == Rounding::Down && nearest > hertz) {
    if (--digits < smallest) {
      digits = smallest * 10 - 1;
      --exponent;
    }
  } else if (rounding == Rounding::Up && nearest < hertz) {
    if (++digits == smallest * 10) {
      digits = smallest;
      ++exponent;
    }
  }
  while (digits % 10 == 0 && digits > 0) {
    digits /= 10;
    ++exponent;
  }
  return BandEdge{digits, exponent, decimalValue(digits, exponent)};
}

std::string edgeWord(const BandEdge& edge) {
  const HertzUnit& unit = unitFor(edge.hertz);
  return number(edge, unit.exponent).append(unit.name);
}

std::string belowWord(const BandEdge& edge) { return std::string("<").append(edgeWord(edge)); }

std::string fromWord(const BandEdge& edge) { return std::string(">=").append(edgeWord(edge)); }

std::string bandWord(const BandEdge& low, const BandEdge& high) {
  const HertzUnit& unit = unitFor(high.hertz);
  return (number(low, unit.exponent) + "-" + number(high, unit.exponent)).append(unit.name);
}

}  // namespace zchart::touchstone
