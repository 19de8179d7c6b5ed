#ifndef ZCHART_INPUT_CHARACTER_STREAM_H
#define ZCHART_INPUT_CHARACTER_STREAM_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/byte_streams.h"

namespace zchart {

// The data file's bytes with one character of look-ahead, read in large
// blocks. A Ctrl-Z byte ends the input: neither it nor anything after it is
// ever seen.
class CharacterStream {
 public:
  static constexpr int kEnd = -1;
  // Small enough to stay in the processor's cache from one read to the
  // next, so that the kernel's copy into it is cheap: with 1 MiB blocks a
  // whole run took a seventh longer.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Readable bytes after the NUL that ends buffered(), for scans that load
  // several bytes at once.
  static constexpr std::size_t kReadAhead = 32;

  // The block is zeroed once, so that what a scan loads past the NUL is
  // always initialised.
  explicit CharacterStream(ByteSource& source)
      : source_(source), block_(std::make_unique<char[]>(kBlockSize + 1 + kReadAhead)) {}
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
      const char* next = block_.get() + position_;
      const char* const end = block_.get() + limit_;
      while (next != end && keep(static_cast<unsigned char>(*next))) ++next;
      position_ = static_cast<std::size_t>(next - block_.get());
      if (next != end || refill() == kEnd) return;
    }
  }

  // The characters already read in, from the next one on: a caller may
  // scan them in place and then take() as many as it used. Empty only at
  // the end of the input. A NUL byte always follows them, so that a scan
  // for digits or white space stops at the end without counting, and then
  // kReadAhead more bytes that may be loaded but mean nothing.
  std::string_view buffered() {
    if (position_ == limit_) refill();
    return std::string_view(block_.get() + position_, limit_ - position_);
  }
  void take(std::size_t count) { position_ += count; }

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
  std::unique_ptr<char[]> block_;
};

}  // namespace zchart

#endif
