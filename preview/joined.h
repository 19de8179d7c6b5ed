#ifndef ZCHART_PREVIEW_JOINED_H
#define ZCHART_PREVIEW_JOINED_H

#include <initializer_list>
#include <string>
#include <string_view>

namespace zchart::preview {

// The parts one after another. Appending keeps g++ 12 from misreading
// "literal" + std::string as an overlapping copy (-Wrestrict).
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace zchart::preview

#endif
