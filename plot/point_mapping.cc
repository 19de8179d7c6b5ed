#include "plot/point_mapping.h"

#include "plot/extended_arithmetic.h"
#include "plot/point_mapping_arithmetic.h"

namespace zchart {

std::optional<MarkCorner> mapPoint(float referenceImpedance, float realPart, float imaginaryPart) {
  return detail::mapPointIn<Extended>(referenceImpedance, realPart, imaginaryPart);
}

}  // namespace zchart
