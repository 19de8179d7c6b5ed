/*
 * Gathers output in one block that is drained to the sink when room runs out; `used_` marks its
 * filled part.
 */
#include "io/buffered_output.h"

#include <algorithm>
#include <charconv>

namespace zchart {

void BufferedOutput::writeInteger(std::int64_t value) {
  // 20 characters hold any 64-bit integer with its sign.
  char* const start = reserve(20);
  commit(std::to_chars(start, start + 20, value).ptr);
}

void BufferedOutput::writeRepeated(char character, std::size_t count) {
  while (count > 0) {
    if (used_ == capacity_) flush();
    const std::size_t now = std::min(count, capacity_ - used_);
    std::fill_n(buffer_.get() + used_, now, character);
    used_ += now;
    count -= now;
  }
}

// Flushing first keeps the bytes in order. Text as large as the block bypasses it; shorter text
// starts the emptied block.
void BufferedOutput::writeSlow(std::string_view text) {
  flush();
  if (text.size() >= capacity_) {
    if (!failed_ && !sink_.writeAll(text)) failed_ = true;
    return;
  }
  text.copy(buffer_.get(), text.size());
  used_ = text.size();
}

bool BufferedOutput::flush() {
  if (used_ > 0 && !failed_ && !sink_.writeAll(std::span<const char>(buffer_.get(), used_))) {
    failed_ = true;
  }
  // Reset even after a failure, so later writes still find room.
  used_ = 0;
  return !failed_;
}

bool BufferedOutput::close() {
  const bool flushed = flush();
  // The sink is closed even when the flush failed.
  const bool closed = sink_.close();
  return flushed && closed;
}

}  // namespace zchart
