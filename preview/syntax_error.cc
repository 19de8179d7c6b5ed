#include "preview/syntax_error.h"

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

}  // namespace zchart::preview
