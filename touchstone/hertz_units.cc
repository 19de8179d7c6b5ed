/*
 * Finds a unit by scanning kHertzUnits from the largest down and stopping at the first match, so
 * the order of that table decides the result.
 */
#include "touchstone/hertz_units.h"

namespace zchart::touchstone {

namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerCase(a[i]) != lowerCase(b[i])) return false;
  }
  return true;
}

}  // namespace

const HertzUnit& unitFor(double hertz) {
  for (const HertzUnit& unit : kHertzUnits) {
    if (hertz >= unit.hertz) return unit;
  }
  // Reached below 1 Hz, zero included: 0.5 stays in Hz.
  return kHertzUnits.back();
}

const HertzUnit* unitNamed(std::string_view name) {
  for (const HertzUnit& unit : kHertzUnits) {
    if (sameIgnoringCase(name, unit.name)) return &unit;
  }
  return nullptr;
}

const HertzUnit* unitEnding(std::string_view text) {
  for (const HertzUnit& unit : kHertzUnits) {
    // The longer-than test also keeps the subtraction from wrapping. "GHz" alone passes over GHz
    // and matches Hz, after "G".
    if (text.size() > unit.name.size() && sameIgnoringCase(text.substr(text.size() - unit.name.size()), unit.name)) {
      return &unit;
    }
  }
  return nullptr;
}

}  // namespace zchart::touchstone
