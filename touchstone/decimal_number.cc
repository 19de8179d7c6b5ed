#include "touchstone/decimal_number.h"

#include <charconv>
#include <algorithm>
#include <cmath>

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

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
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
