/*
 * One function quotes, escapes and cuts foreign bytes for messages; the other two return the bytes
 * bare where they can, otherwise its result.
 */
#include "io/quoted_bytes.h"

#include <algorithm>

namespace zchart {

std::string quotedBytes(std::string_view bytes, std::size_t length, std::size_t shownBytes) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  // Counts source bytes, not characters written: a byte escaped as \xHH takes four.
  const std::size_t shown = std::min(bytes.size(), shownBytes);
  std::string quoted = "\"";
  for (const char c : bytes.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.append(1, '\\').append(1, c);
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else {
      quoted.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 0xF]);
    }
  }
  quoted += '"';
  if (length > shown) quoted += "...";
  return quoted;
}

std::string shownBytes(std::string_view bytes, std::size_t shownBytes) {
  // Plain bytes gain just the two quotes. The size alone would not tell a cut: 43 bytes cut to 40
  // give 40 + 2 + 3 = 45, which is 43 + 2 as well.
  std::string quoted = quotedBytes(bytes, shownBytes);
  // Nothing cut and nothing escaped.
  if (bytes.size() <= shownBytes && quoted.size() == bytes.size() + 2) return std::string(bytes);
  return quoted;
}

std::string shownFileName(std::string_view name) {
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  // The limit passed is the name's own size, so nothing is cut.
  return control ? quotedBytes(name, name.size()) : std::string(name);
}

}  // namespace zchart
