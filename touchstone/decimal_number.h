#ifndef ZCHART_TOUCHSTONE_DECIMAL_NUMBER_H
#define ZCHART_TOUCHSTONE_DECIMAL_NUMBER_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace zchart::touchstone {

// The value of `text` when all of it is a decimal number: an optional sign,
// digits with at most one '.', an optional exponent. nullopt for anything
// else, including "inf", "nan", hexadecimal and values beyond double range.
std::optional<double> parseDecimalNumber(std::string_view text);

// A number at the front of `text` that the quickest exact reading takes:
// its value, as parseDecimalNumber gives it, and its length in bytes.
// nullopt when that reading cannot take it, though parseDecimalNumber may.
struct LeadingNumber {
  double value;
  std::size_t length;
};
std::optional<LeadingNumber> leadingNumber(std::string_view text);

// The value of the word `text`, whose end is known, as parseDecimalNumber
// gives it, by the quickest exact reading: no byte is looked at twice and
// none past the word. nullopt when that reading cannot take it, though
// parseDecimalNumber may.
std::optional<double> wordValue(std::string_view text);

// The end of the run of digits that begins at `at`.
const char* endOfDigits(const char* at, const char* end);

// Whether `text` is a whole decimal integer without sign; its value when it
// fits in an int.
std::optional<int> parseCount(std::string_view text);

}  // namespace zchart::touchstone

#endif
