#include "preview/syntax_error.h"

namespace zchart::preview {

std::string describe(const SyntaxError& error) {
  std::string text = std::to_string(error.position.line);
  text.append(":").append(std::to_string(error.position.column)).append(": expected ");
  text.append(error.expected).append(", found ");
  if (error.found.empty()) return text.append("the end of the plot");
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  text += '"';
  for (const char c : error.found) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text.append("\\").append(1, c);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 0xF]);
    }
  }
  return text.append("\"");
}

}  // namespace zchart::preview
