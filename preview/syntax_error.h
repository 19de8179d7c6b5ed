#ifndef ZCHART_PREVIEW_SYNTAX_ERROR_H
#define ZCHART_PREVIEW_SYNTAX_ERROR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "preview/plot_input.h"

namespace zchart::preview {

// Text in the plot that is no HP-GL: where it is, what could have stood
// there, and what does.
struct SyntaxError {
  // The found text stops at a separator or after this many bytes.
  static constexpr std::size_t kMaxFoundBytes = 16;

  PlotPosition position;   // of the offending byte
  std::string expected;    // "a number", "a command", ...
  std::string found;       // the bytes from the offending one; empty at the end of the plot

  friend bool operator==(const SyntaxError&, const SyntaxError&) = default;
};

// "3:14: expected a number, found \"x\"": the found bytes in quotes, with
// '"', '\' and every byte outside printable ASCII written as escapes
// (\", \\, \xHH); the end of the plot as "found the end of the plot".
std::string describe(const SyntaxError& error);

// Where a command would have taken the pen beyond the reader's bound on an
// axis, and the coordinate it would have reached there.
struct PenOutOfBounds {
  PlotPosition position;  // of the command's parameters (or label text)
  char axis;              // 'x' or 'y'
  double coordinate;
  friend bool operator==(const PenOutOfBounds&, const PenOutOfBounds&) = default;
};

// "3:14: the pen would go to x 2000000000, beyond 1000000000 from the
// origin": `bound` is the reader's.
std::string describe(const PenOutOfBounds& beyond, double bound);

}  // namespace zchart::preview

#endif
