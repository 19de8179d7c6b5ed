#ifndef ZCHART_PREVIEW_LABEL_TEXT_H
#define ZCHART_PREVIEW_LABEL_TEXT_H

#include <string>
#include <string_view>

namespace zchart::preview {

// What a label byte that prints no glyph of its own shows as: U+FFFD, in
// UTF-8. It stands for C0 controls other than those that move the pen, DEL
// and the C1 range 0x80 to 0x9F; XML 1.0 forbids most of them.
inline constexpr std::string_view kPlaceholder = "\xEF\xBF\xBD";

// Appends the character that a printing label byte shows, in UTF-8: bytes
// from 0x80 up are Latin-1 (U+0080 to U+00FF), controls the placeholder.
void appendLabelCharacter(std::string& text, unsigned char byte);

}  // namespace zchart::preview

#endif
