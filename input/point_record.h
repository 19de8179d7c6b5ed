#ifndef ZCHART_INPUT_POINT_RECORD_H
#define ZCHART_INPUT_POINT_RECORD_H

#include <cstdint>
#include <span>

namespace zchart {

// One impedance as read from the data file.
struct PointRecord {
  float realPart;
  float imaginaryPart;
  std::int16_t penNumber;
  friend bool operator==(const PointRecord&, const PointRecord&) = default;
};

// Point records a column for each value, the columns of one size.
struct PointColumns {
  std::span<float> realParts;
  std::span<float> imaginaryParts;
  std::span<std::int16_t> penNumbers;
};

}  // namespace zchart

#endif
