#include "touchstone/frequency_label.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

namespace {

constexpr int kMaxDecimals = 6;

std::string fixed(double value, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string scientific(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*e", decimals, value);
  return text;
}

}  // namespace

EdgeLabels labelEdges(const std::vector<double>& edgesHz, bool exact) {
  double largest = 0.0;
  for (const double edge : edgesHz) largest = std::max(largest, std::fabs(edge));
  double hertzPerUnit = 1.0;
  EdgeLabels labels;
  labels.unit = "Hz";
  if (largest >= 1e9) {
    hertzPerUnit = 1e9;
    labels.unit = "GHz";
  } else if (largest >= 1e6) {
    hertzPerUnit = 1e6;
    labels.unit = "MHz";
  } else if (largest >= 1e3) {
    hertzPerUnit = 1e3;
    labels.unit = "kHz";
  }
  double narrowest = INFINITY;
  for (std::size_t i = 1; i < edgesHz.size(); ++i) {
    narrowest = std::min(narrowest, (edgesHz[i] - edgesHz[i - 1]) / hertzPerUnit);
  }
  const auto fits = [&](int decimals) {
    const double rounding = 0.5 * std::pow(10.0, -decimals);
    for (const double edge : edgesHz) {
      const double value = edge / hertzPerUnit;
      if (exact) {
        const std::string written = fixed(value, decimals);
        double readBack = 0.0;
        std::from_chars(written.data(), written.data() + written.size(), readBack);
        if (std::fabs(readBack - value) > 1e-12 * std::fabs(value)) {
          return false;
        }
      } else if (rounding > 0.1 * narrowest) {
        return false;
      }
    }
    return true;
  };
  const auto widthFits = [&](std::size_t widest) {
    return 2 * widest + 1 + labels.unit.size() <= kMaxLegendWordBytes;
  };
  const auto wordFits = [&](int decimals) { return widthFits(fixed(largest / hertzPerUnit, decimals).size()); };
  if (!wordFits(0)) {
    // Edges too long for the word in plain digits (from ten billion GHz on,
    // never a real sweep) are written with an exponent, with as many digits
    // as the word holds.
    const auto widest = [&](int decimals) {
      std::size_t width = 0;
      for (const double edge : edgesHz) width = std::max(width, scientific(edge / hertzPerUnit, decimals).size());
      return width;
    };
    int decimals = kMaxDecimals;
    while (decimals > 0 && !widthFits(widest(decimals))) --decimals;
    for (const double edge : edgesHz) labels.numbers.push_back(scientific(edge / hertzPerUnit, decimals));
    return labels;
  }
  int decimals = 0;
  while (decimals < kMaxDecimals && !fits(decimals) && wordFits(decimals + 1)) ++decimals;
  for (const double edge : edgesHz) labels.numbers.push_back(fixed(edge / hertzPerUnit, decimals));
  return labels;
}

}  // namespace zchart::touchstone
