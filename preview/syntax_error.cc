/*
 * Puts a refused plot into words, for text that is no HP-GL and for a pen sent too far. Both forms
 * start with line and column.
 */
#include "preview/syntax_error.h"

#include <cstdio>

#include "io/quoted_bytes.h"

namespace zchart::preview {

std::string describe(const SyntaxError& error) {
  std::string text = std::to_string(error.position.line);
  text.append(":").append(std::to_string(error.position.column)).append(": expected ");
  text.append(error.expected).append(", found ");
  if (error.found.empty()) return text.append("the end of the plot");
  // The reader has cut the found bytes already.
  return text.append(quotedBytes(error.found, SyntaxError::kMaxFoundBytes));
}

std::string describe(const PenOutOfBounds& beyond, double bound) {
  // Ten digits print a bound of 1000000000 in full, where plain %g would give 1e+09.
  char text[96];
  std::snprintf(text, sizeof text, ": the pen would go to %c %.10g, beyond %.10g from the origin", beyond.axis,
                beyond.coordinate, bound);
  return std::to_string(beyond.position.line).append(":").append(std::to_string(beyond.position.column)).append(text);
}

}  // namespace zchart::preview
