#ifndef ZCHART_TESTS_SUPPORT_CHECK_AROUND_H
#define ZCHART_TESTS_SUPPORT_CHECK_AROUND_H

#include <cmath>
#include <limits>

namespace zchart {

// Hands `value` and its neighbours, `steps` doubles to each side, to
// `checker.check`, each with both signs.
template <typename Checker>
void checkAround(Checker& checker, double value, int steps) {
  double below = value;
  double above = value;
  for (int i = 0; i <= steps; ++i) {
    for (const double near : {below, above}) {
      checker.check(near);
      checker.check(-near);
    }
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
  }
}

}  // namespace zchart

#endif
