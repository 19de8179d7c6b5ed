#ifndef ZCHART_INPUT_CHARACTER_STREAM_H
#define ZCHART_INPUT_CHARACTER_STREAM_H

#include <array>
#include <cstddef>

#include "io/byte_streams.h"

namespace zchart {

// The data file's bytes with one character of look-ahead, read in large
// blocks. A Ctrl-Z byte ends the input: neither it nor anything after it is
// ever seen.
class CharacterStream {
 public:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit CharacterStream(ByteSource& source) : source_(source) {}
  CharacterStream(const CharacterStream&) = delete;
  CharacterStream& operator=(const CharacterStream&) = delete;

  // The next character (0 to 255), left in place, or kEnd.
  int peek() {
    if (position_ < limit_) return static_cast<unsigned char>(block_[position_]);
    return refill();
  }
  // Takes the character that peek() has just returned.
  void take() { ++position_; }

  // Takes characters for as long as `keep` accepts them; the first one it
  // refuses stays in place. Scans each block through local pointers, which
  // is what makes long runs of digits or blanks cheap.
  template <typename Keep>
  void takeWhile(Keep&& keep) {
    for (;;) {
      const char* next = block_.data() + position_;
      const char* const end = block_.data() + limit_;
      while (next != end && keep(static_cast<unsigned char>(*next))) ++next;
      position_ = static_cast<std::size_t>(next - block_.data());
      if (next != end || refill() == kEnd) return;
    }
  }

  // Whether a read has tried to go past the last character.
  bool endReached() const { return endReached_; }
  // Whether the input failed rather than ended.
  bool failed() const { return failed_; }

 private:
  int refill();

  ByteSource& source_;
  std::size_t position_ = 0;
  std::size_t limit_ = 0;
  bool exhausted_ = false;
  bool endReached_ = false;
  bool failed_ = false;
  std::array<char, kBlockSize> block_;
};

}  // namespace zchart

#endif
