/*
 * Encodes one label byte as UTF-8 at the end of the caller's string: placeholder, plain ASCII or a
 * two-byte sequence.
 */
#include "preview/label_text.h"

namespace zchart::preview {

void appendLabelCharacter(std::string& text, unsigned char byte) {
  if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
    text += kPlaceholder;
  } else if (byte < 0x80) {
    text += static_cast<char>(byte);
  } else {
    // 0xE9 becomes 0xC3 0xA9.
    text += static_cast<char>(0xC0 | byte >> 6);
    text += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace zchart::preview
