#ifndef ZCHART_INPUT_POINT_RECORD_H
#define ZCHART_INPUT_POINT_RECORD_H

#include <cstdint>

namespace zchart {

// One impedance as read from the data file.
struct PointRecord {
  float realPart;
  float imaginaryPart;
  std::int16_t penNumber;
  friend bool operator==(const PointRecord&, const PointRecord&) = default;
};

}  // namespace zchart

#endif
