#ifndef ZCHART_TESTS_SUPPORT_HELD_TEXT_H
#define ZCHART_TESTS_SUPPORT_HELD_TEXT_H

#include <cassert>
#include <string_view>
#include <vector>

namespace zchart {

// A text as the character stream holds it for the fast readings: a NUL
// after it, then the 32 bytes a scan may load and no more, so that the
// sanitizers catch a scan that loads further. The read-ahead holds bytes
// chosen to mislead, which must not count.
class HeldText {
 public:
  static constexpr std::size_t kReadAhead = 32;

  HeldText(std::string_view text, std::string_view readAhead) : bytes_(text.begin(), text.end()) {
    assert(readAhead.size() == kReadAhead);
    bytes_.push_back('\0');
    bytes_.insert(bytes_.end(), readAhead.begin(), readAhead.end());
  }
  const char* first() const { return bytes_.data(); }
  const char* last() const { return bytes_.data() + bytes_.size() - 1 - kReadAhead; }

 private:
  std::vector<char> bytes_;
};

}  // namespace zchart

#endif
