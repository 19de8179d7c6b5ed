#ifndef ZCHART_IO_SHORTEST_DOUBLE_H
#define ZCHART_IO_SHORTEST_DOUBLE_H

#include <cstddef>

namespace zchart {

// The room writeShortestDouble needs at its `out`: its longest text,
// "-2.2250738585072014e-308", has 24 characters, and it stores whole
// blocks of digits past the text's end.
inline constexpr std::size_t kShortestDoubleRoom = 48;

// Writes `value` as std::to_chars(first, last, value) does: the fewest
// significant digits that read back as `value`, the nearest of those to it
// (ties to even), in fixed or scientific form, whichever is shorter (fixed
// on a tie), a whole number in fixed form exactly; "inf" and "nan" with
// their signs. Returns the end of the text.
char* writeShortestDouble(double value, char* out);

// Where writeShortestDoublePair put the space between the numbers, and the
// end of the second.
struct ShortestPairText {
  char* space;
  char* end;
};

// Writes `first`, a space and `second` as writeShortestDouble does, in
// room of 2 · kShortestDoubleRoom at `out`.
ShortestPairText writeShortestDoublePair(double first, double second, char* out);

}  // namespace zchart

#endif
