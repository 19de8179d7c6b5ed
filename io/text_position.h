#ifndef ZCHART_IO_TEXT_POSITION_H
#define ZCHART_IO_TEXT_POSITION_H

#include <cstdint>

namespace zchart {

// A place in a text as messages give it: line and byte column, both from 1.
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  void passByte() { ++column; }
  void passLineEnd() {
    ++line;
    column = 1;
  }
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The one rule of both companions' readers: LF ends a line, and so does a CR
// that no LF follows (old Mac files); the CR of a CR LF is a byte of the line
// that its LF ends. `next` is the byte after `byte`, -1 at the end.
constexpr bool endsLine(int byte, int next) { return byte == '\n' || (byte == '\r' && next != '\n'); }

}  // namespace zchart

#endif
