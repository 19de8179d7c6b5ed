/*
 * Collects the fields of an option line into an OptionLine. The caller passes the words to
 * addWord() in turn and then calls finish(); a returned string is an error, and options() is
 * meaningful only if none came back. The resistance spans two words, so awaitingResistance_
 * carries over from "R" to the next call.
 */
#include "touchstone/option_line.h"

#include "touchstone/decimal_number.h"
#include "touchstone/hertz_units.h"

namespace zchart::touchstone {

std::string normalisedWord(std::string_view text) {
  std::string result;
  bool pendingBlank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      // A blank is only noted here and written before the next character, so leading and trailing
      // ones vanish: "  Key \t Word " becomes "key word".
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank) result.push_back(' ');
    pendingBlank = false;
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

std::optional<std::string> OptionLineParser::take(Field field, std::string_view word) {
  // The names must stand in the order of the Field enumeration, which indexes them.
  static constexpr std::string_view kNames[kFieldCount] = {"frequency unit", "parameter type", "number format",
                                                            "reference resistance"};
  if (!given_[field].empty()) {
    return "expected one " + std::string(kNames[field]) + " (the line gave " + given_[field] + " already)";
  }
  given_[field] = word.substr(0, 16);
  return std::nullopt;
}

std::optional<std::string> OptionLineParser::addWord(std::string_view word) {
  if (awaitingResistance_) {
    const auto resistance = parseDecimalNumber(word);
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!resistance || !(*resistance > 0.0)) {
      return std::string("expected a positive reference resistance after R");
    }
    options_.resistance = *resistance;
    // Completes the stored "R" to "R 50", which a second R then quotes in its error.
    given_[kResistance].append(" ").append(word.substr(0, 24));
    awaitingResistance_ = false;
    return std::nullopt;
  }
  const std::string field = normalisedWord(word);
  if (const HertzUnit* unit = unitNamed(field)) {
    options_.hertzPerUnit = unit->hertz;
    return take(kUnit, word);
  }
  if (field == "s" || field == "y" || field == "z") {
    options_.kind = field == "s"   ? ParameterKind::Scattering
                    : field == "y" ? ParameterKind::Admittance
                                   : ParameterKind::Impedance;
    return take(kKind, word);
  }
  if (field == "g" || field == "h") {
    return std::string("expected S, Y or Z parameters (G and H give no port impedance)");
  }
  if (field == "ri" || field == "ma" || field == "db") {
    options_.format = field == "ri"   ? PairFormat::RealImaginary
                      : field == "ma" ? PairFormat::MagnitudeAngle
                                      : PairFormat::DecibelAngle;
    return take(kFormat, word);
  }
  if (field == "r") {
    awaitingResistance_ = true;
    return take(kResistance, word);
  }
  return std::string("expected an option: Hz, kHz, MHz, GHz, S, Y, Z, DB, MA, RI or R");
}

std::optional<std::string> OptionLineParser::finish() const {
  if (awaitingResistance_) return std::string("expected a reference resistance after R");
  return std::nullopt;
}

}  // namespace zchart::touchstone
