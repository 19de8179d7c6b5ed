#include "touchstone/option_line.h"

#include "touchstone/decimal_number.h"
#include "touchstone/hertz_units.h"

namespace zchart::touchstone {

std::string normalisedWord(std::string_view text) {
  std::string result;
  bool pendingBlank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank) result.push_back(' ');
    pendingBlank = false;
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

std::optional<std::string> OptionLineParser::addWord(std::string_view word) {
  if (awaitingResistance_) {
    const auto resistance = parseDecimalNumber(word);
    if (!resistance || !(*resistance > 0.0)) {
      return std::string("expected a positive reference resistance after R");
    }
    options_.resistance = *resistance;
    awaitingResistance_ = false;
    return std::nullopt;
  }
  const std::string field = normalisedWord(word);
  if (const HertzUnit* unit = unitNamed(field)) {
    options_.hertzPerUnit = unit->hertz;
    return std::nullopt;
  }
  if (field == "s") options_.kind = ParameterKind::Scattering;
  else if (field == "y") options_.kind = ParameterKind::Admittance;
  else if (field == "z") options_.kind = ParameterKind::Impedance;
  else if (field == "g" || field == "h") {
    return std::string("expected S, Y or Z parameters (G and H give no port impedance)");
  } else if (field == "ri") options_.format = PairFormat::RealImaginary;
  else if (field == "ma") options_.format = PairFormat::MagnitudeAngle;
  else if (field == "db") options_.format = PairFormat::DecibelAngle;
  else if (field == "r") awaitingResistance_ = true;
  else {
    return std::string("expected an option: Hz, kHz, MHz, GHz, S, Y, Z, DB, MA, RI or R");
  }
  return std::nullopt;
}

std::optional<std::string> OptionLineParser::finish() const {
  if (awaitingResistance_) return std::string("expected a reference resistance after R");
  return std::nullopt;
}

}  // namespace zchart::touchstone
