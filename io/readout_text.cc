/*
 * Formats numbers for people: the unit functions walk a table of descending scales, divide by the
 * first one the value reaches, and pass the quotient through one rounding function.
 */
#include "io/readout_text.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace zchart {

std::string joined(std::initializer_list<std::string_view> parts) {
  // Summed first, so that one reservation covers all the appends.
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

std::string roundedText(double value, int digits) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[40];
  // -0 reads as 0.
  std::snprintf(text, sizeof text, "%.*g", digits, value == 0.0 ? 0.0 : value);
  return text;
}

std::string frequencyText(double hertz) {
  static constexpr std::pair<double, std::string_view> kUnits[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}};
  for (const auto& [scale, unit] : kUnits) {
    if (hertz >= scale) return joined({roundedText(hertz / scale, 9), " ", unit});
  }
  // Below 1000 Hz, and for zero, negative values and NaN, which reach no scale.
  return joined({roundedText(hertz, 9), " Hz"});
}

std::string withSiPrefix(double value, std::string_view unit) {
  static constexpr std::pair<double, std::string_view> kPrefixes[] = {
      {1, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
  for (const auto& [scale, prefix] : kPrefixes) {
    // 1.23e-8 fails 1, 1e-3 and 1e-6 and reaches 1e-9: 12.3 with "n".
    if (value >= scale) return joined({roundedText(value / scale, 4), " ", prefix, unit});
  }
  return joined({roundedText(value, 4), " ", unit});
}

// Inductance is tested first, so it wins if both are positive; NaN fails both tests and gives "-".
std::string seriesEquivalentText(double inductance, double capacitance) {
  if (inductance > 0) return joined({"L ", withSiPrefix(inductance, "H")});
  if (capacitance > 0) return joined({"C ", withSiPrefix(capacitance, "F")});
  return "-";
}

}  // namespace zchart
