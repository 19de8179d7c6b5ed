/*
 * Refills the block once its characters are used up, and turns the end of the input, a failed read
 * and Ctrl-Z alike into kEnd.
 */
#include "input/character_stream.h"

#include <cstring>

namespace zchart {

namespace {
constexpr char kCtrlZ = 0x1A;
}

int CharacterStream::refill() {
  while (!exhausted_) {
    const auto count = source_.readSome(std::span<char>(block_.get(), kBlockSize));
    if (!count) {
      failed_ = true;
      exhausted_ = true;
      break;
    }
    if (*count == 0) {
      exhausted_ = true;
      break;
    }
    position_ = 0;
    limit_ = *count;
    // A Ctrl-Z in first place makes limit_ 0, so nothing is returned and exhausted_ ends the loop.
    if (const void* stop = std::memchr(block_.get(), kCtrlZ, limit_)) {
      limit_ = static_cast<std::size_t>(static_cast<const char*>(stop) - block_.get());
      exhausted_ = true;
    }
    block_[limit_] = '\0';
    if (limit_ > 0) return static_cast<unsigned char>(block_[0]);
  }
  position_ = limit_ = 0;
  block_[0] = '\0';
  endReached_ = true;
  return kEnd;
}

}  // namespace zchart
