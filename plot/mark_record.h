#ifndef ZCHART_PLOT_MARK_RECORD_H
#define ZCHART_PLOT_MARK_RECORD_H

#include <cstdint>
#include <optional>

#include "input/point_record.h"
#include "io/buffered_output.h"

namespace zchart {

// The lower left corner of a point's 2 by 2 mark, in plot units.
struct MarkCorner {
  std::int64_t x;
  std::int64_t y;
  friend bool operator==(const MarkCorner&, const MarkCorner&) = default;
};

// The corner of the mark of `point`'s reflection coefficient: the centre
// lies at 100 times the coefficient, truncated toward zero. nullopt when the
// arithmetic cannot complete (a zero reference impedance, a non-finite
// normalised value or coefficient, or a coordinate beyond 64 bits).
std::optional<MarkCorner> mapPoint(float referenceImpedance, const PointRecord& point);

// One line: select the pen, move to the corner, outline the square.
void writeMarkRecord(BufferedOutput& plotFile, std::int16_t penNumber, MarkCorner corner);

}  // namespace zchart

#endif
