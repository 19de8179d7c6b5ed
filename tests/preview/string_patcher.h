#ifndef ZCHART_TESTS_PREVIEW_STRING_PATCHER_H
#define ZCHART_TESTS_PREVIEW_STRING_PATCHER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "preview/svg_conversion.h"

namespace zchart::preview {

// Writes a header over an SVG held in memory, as over a regular file: never
// past the bytes already there.
class StringPatcher final : public HeaderPatcher {
 public:
  explicit StringPatcher(std::string& bytes) : bytes_(bytes) {}
  bool writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (offset + bytes.size() > bytes_.size()) return false;
    bytes_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    return true;
  }

 private:
  std::string& bytes_;
};

}  // namespace zchart::preview

#endif
