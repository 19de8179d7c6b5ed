#ifndef ZCHART_INPUT_SHORT_NUMBER_H
#define ZCHART_INPUT_SHORT_NUMBER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zchart {

// The fast readings of a value that lies whole in the text already read in:
// scanned in place, the mantissa built as an integer as it goes. Each gives
// the number of characters the value takes and the value the full reading
// would give, or nullopt when the full reading must decide (the value runs
// to the end of `text`, is no value, or is too long to convert here).
struct ShortReal {
  std::size_t length;
  float value;
};
struct ShortInteger {
  std::size_t length;
  std::int16_t value;
};

// A real number of at most eight significant digits whose decimal point and
// exponent put it within 10^±10 of an integer of at most 2^24: both are
// exact in single precision, so one operation rounds correctly.
std::optional<ShortReal> scanShortReal(std::string_view text);
// Decimal digits after an optional sign, taken modulo 65536.
std::optional<ShortInteger> scanShortInteger(std::string_view text);

}  // namespace zchart

#endif
