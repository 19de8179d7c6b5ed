#ifndef ZCHART_PREVIEW_XML_TEXT_H
#define ZCHART_PREVIEW_XML_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zchart::preview {

// Any bytes as XML character data: UTF-8 where it is valid; each byte of an
// invalid sequence, and every character that XML 1.0 forbids or advises
// against (C0 and C1 controls, DEL, U+FFFE, U+FFFF), as U+FFFD; '&', '<'
// and '>' as entities. `characters` gets the count of characters shown.
std::string xmlTextOf(std::string_view bytes, std::size_t* characters = nullptr);

// The entity that stands for '&', '<' or '>' in character data; empty for
// any other byte, which stands for itself.
constexpr std::string_view xmlEntityOf(char byte) {
  switch (byte) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

}  // namespace zchart::preview

#endif
