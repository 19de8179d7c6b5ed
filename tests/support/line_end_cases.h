#ifndef ZCHART_TESTS_SUPPORT_LINE_END_CASES_H
#define ZCHART_TESTS_SUPPORT_LINE_END_CASES_H

#include <cstddef>
#include <string_view>

#include "io/text_position.h"

namespace zchart {

// Texts of the words "a" and "x" apart by line ends, and where the
// companions' readers must place the byte that ends the first line and the
// "x": both count lines by one rule.
struct LineEndCase {
  std::string_view text;
  std::size_t firstLineEndIndex;
  TextPosition firstLineEnd;
  TextPosition x;
};

inline constexpr LineEndCase kLineEndCases[] = {
    {"a\nx", 1, {1, 2}, {2, 1}},
    // The LF of a CR LF ends the line, on it, after the CR.
    {"a\r\nx", 2, {1, 3}, {2, 1}},
    {"a\rx", 1, {1, 2}, {2, 1}},
    {"a\n\rx", 1, {1, 2}, {3, 1}},
    {"a\r\r\nx", 1, {1, 2}, {3, 1}},
    {"a\r\n\r\nx", 2, {1, 3}, {3, 1}},
};

}  // namespace zchart

#endif
