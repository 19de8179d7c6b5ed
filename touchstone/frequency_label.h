#ifndef ZCHART_TOUCHSTONE_FREQUENCY_LABEL_H
#define ZCHART_TOUCHSTONE_FREQUENCY_LABEL_H

#include <cstdint>
#include <optional>
#include <string>

namespace zchart::touchstone {

// A band edge as its legend word writes it: digits × 10^exponent Hz, with
// no trailing zero in `digits`, and the double nearest that decimal, which
// band membership compares frequencies with.
struct BandEdge {
  std::uint64_t digits;
  int exponent;
  double hertz;
};

enum class Rounding { Down, Nearest, Up };

// `hertz` (finite, not negative) rounded to `significantDigits` (1 to 17).
BandEdge roundEdge(double hertz, int significantDigits, Rounding rounding);

// "2.4GHz", "<2.4GHz", ">=2.4GHz", "2.4-2.5GHz": one unit (Hz, kHz, MHz
// or GHz, chosen by the larger edge) for the word; numbers in plain digits
// while they are short, else with an exponent.
std::string edgeWord(const BandEdge& edge);
std::string belowWord(const BandEdge& edge);
std::string fromWord(const BandEdge& edge);
std::string bandWord(const BandEdge& low, const BandEdge& high);

}  // namespace zchart::touchstone

#endif
