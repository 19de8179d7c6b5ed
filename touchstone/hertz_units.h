#ifndef ZCHART_TOUCHSTONE_HERTZ_UNITS_H
#define ZCHART_TOUCHSTONE_HERTZ_UNITS_H

#include <array>
#include <string_view>

namespace zchart::touchstone {

// A unit of frequency as files, arguments, legend words and messages name it.
struct HertzUnit {
  std::string_view name;
  int exponent;
  double hertz;
};

// From the largest down, so that "GHz" is tried before the "Hz" it ends in.
inline constexpr std::array<HertzUnit, 4> kHertzUnits{{
    {"GHz", 9, 1e9},
    {"MHz", 6, 1e6},
    {"kHz", 3, 1e3},
    {"Hz", 0, 1.0},
}};

// The largest unit that `hertz` reaches; Hz below 1 kHz.
const HertzUnit& unitFor(double hertz);

// The unit named `name` in any case; nullptr when it names none.
const HertzUnit* unitNamed(std::string_view name);

// The unit that `text` ends in, in any case, after at least one other
// byte; nullptr when it ends in none.
const HertzUnit* unitEnding(std::string_view text);

}  // namespace zchart::touchstone

#endif
