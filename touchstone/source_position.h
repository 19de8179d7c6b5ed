#ifndef ZCHART_TOUCHSTONE_SOURCE_POSITION_H
#define ZCHART_TOUCHSTONE_SOURCE_POSITION_H

#include <string>

#include "io/text_position.h"

namespace zchart::touchstone {

// A place in the input.
using SourcePosition = TextPosition;

// Why the input cannot be converted, and where.
struct InputProblem {
  SourcePosition position;
  std::string message;
};

}  // namespace zchart::touchstone

#endif
