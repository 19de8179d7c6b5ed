#include "plot/data_file_contract.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "input/decimal_to_single.h"
#include "input/number_syntax.h"
#include "plot/chart_frame.h"
#include "plot/point_mapping.h"
#include "plot/point_mapping_arithmetic.h"

namespace zchart::data_file {

namespace {

// A number's text as the reader's characters.
struct NumberText {
  std::string_view rest;
  int peek() const { return rest.empty() ? -1 : static_cast<unsigned char>(rest.front()); }
  void take() { rest.remove_prefix(1); }
  template <class Keep>
  void takeWhile(const Keep& keep) {
    while (!rest.empty() && keep(peek())) take();
  }
};

// The mantissa's digits as the reader keeps them.
struct KeptDigits {
  DecimalNumber& number;
  void add(int digit, bool afterPoint) { number.addMantissaDigit(static_cast<char>('0' + digit), afterPoint); }
};

}  // namespace

bool isLegendWord(std::string_view word) {
  return !word.empty() && word.size() <= kMaxLegendWordLength &&
         std::none_of(word.begin(), word.end(), [](char c) { return endsWord(static_cast<unsigned char>(c)); }) &&
         isPlottableLegendWord(word);
}

std::optional<float> valueAsRead(std::string_view number) {
  NumberText text{number};
  DecimalNumber decimal;
  KeptDigits digits{decimal};
  const syntax::RealText read = syntax::readRealText(text, digits);
  if (read.kind != syntax::RealText::Kind::Number || !text.rest.empty()) return std::nullopt;
  decimal.negative = read.negative;
  decimal.writtenExponent = read.writtenExponent;
  return roundToSingle(decimal);
}

bool hasReflectionCoefficient(float referenceImpedance, float realPart, float imaginaryPart) {
  // With finite normalised parts and r >= 0, r + 1 >= 1: the coefficient's
  // parts lie within about 1 whatever the rounding, so the mapping
  // completes, and only other points need it.
  const float r = detail::singleQuotient(realPart, referenceImpedance);
  const float x = detail::singleQuotient(imaginaryPart, referenceImpedance);
  if (r >= 0.0f && r <= std::numeric_limits<float>::max() && std::isfinite(x)) return true;
  return mapPoint(referenceImpedance, realPart, imaginaryPart).has_value();
}

std::optional<float> openCircuitResistance(float referenceImpedance) {
  // 2^30 times the reference gives a coefficient that rounds to 1 in single
  // precision: where the mapping puts an open circuit.
  const auto open = mapPoint(1.0f, 1073741824.0f, 0.0f);
  for (float resistance = std::numeric_limits<float>::max(); resistance > 0.0f; resistance /= 2.0f) {
    const auto corner = mapPoint(referenceImpedance, resistance, 0.0f);
    if (!corner) continue;
    if (corner == open) return resistance;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zchart::data_file
