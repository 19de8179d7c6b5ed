#ifndef ZCHART_TOUCHSTONE_FREQUENCY_LABEL_H
#define ZCHART_TOUCHSTONE_FREQUENCY_LABEL_H

#include <string>
#include <vector>

namespace zchart::touchstone {

// Band edges written in one unit (Hz, kHz, MHz or GHz, chosen by the
// largest edge) with one number of decimals for all.
struct EdgeLabels {
  std::vector<std::string> numbers;
  std::string unit;
};

// With `exact`, the fewest decimals (up to 6) that write every edge without
// rounding; otherwise the fewest that keep each edge within a tenth of the
// narrowest band of its true place. Never so many that two numbers, a '-'
// and the unit exceed kMaxLegendWordBytes.
EdgeLabels labelEdges(const std::vector<double>& edgesHz, bool exact);

}  // namespace zchart::touchstone

#endif
