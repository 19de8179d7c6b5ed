#ifndef ZCHART_TOUCHSTONE_SOURCE_POSITION_H
#define ZCHART_TOUCHSTONE_SOURCE_POSITION_H

#include <cstdint>
#include <string>

namespace zchart::touchstone {

// A place in the input: line and byte column, both counted from 1.
struct SourcePosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// Why the input cannot be converted, and where.
struct InputProblem {
  SourcePosition position;
  std::string message;
};

}  // namespace zchart::touchstone

#endif
