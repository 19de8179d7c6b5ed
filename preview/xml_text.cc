/*
 * Makes XML character data from any bytes, one character per turn of the loop in xmlTextOf.
 * sequenceAt measures and decodes the character in front, shown decides whether it may appear, and
 * what fails either test becomes kPlaceholder.
 */
#include "preview/xml_text.h"

#include "preview/label_text.h"

namespace zchart::preview {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes` (no
// overlong forms, surrogates or code points past U+10FFFF) and its code
// point, or 0 when it is not one.
std::size_t sequenceAt(std::string_view bytes, char32_t& codePoint) {
  const auto byte = [bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  // The lead is read before any size check, so `bytes` must not be empty.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, smallest = 0x80, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, smallest = 0x800, codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, smallest = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (byte(at) & 0x3F);
  }
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused as
  // overlong.
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool shown(char32_t codePoint) {
  return !(codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0xFFFE ||
           codePoint == 0xFFFF);
}

}  // namespace

std::string xmlTextOf(std::string_view bytes, std::size_t* characters) {
  std::string text;
  std::size_t count = 0;
  while (!bytes.empty()) {
    char32_t codePoint = 0;
    std::size_t length = sequenceAt(bytes, codePoint);
    ++count;
    if (length == 0 || !shown(codePoint)) {
      text += kPlaceholder;
      // An invalid sequence gives up one byte only, as a valid character may start at the next.
      bytes.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    // The first byte is enough: longer sequences start at 0xC2 or above.
    const std::string_view entity = xmlEntityOf(bytes[0]);
    text += entity.empty() ? bytes.substr(0, length) : entity;
    bytes.remove_prefix(length);
  }
  if (characters != nullptr) *characters = count;
  return text;
}

}  // namespace zchart::preview
