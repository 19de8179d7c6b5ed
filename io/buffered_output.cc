#include "io/buffered_output.h"

#include <charconv>

namespace zchart {

void BufferedOutput::writeInteger(std::int64_t value) {
  // 20 characters hold any 64-bit integer with its sign.
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void BufferedOutput::writeSlow(std::string_view text) {
  flush();
  if (text.size() >= kCapacity) {
    if (!failed_ && !sink_.writeAll(text)) failed_ = true;
    return;
  }
  text.copy(buffer_.data(), text.size());
  used_ = text.size();
}

bool BufferedOutput::flush() {
  if (used_ > 0 && !failed_ &&
      !sink_.writeAll(std::span<const char>(buffer_.data(), used_))) {
    failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

bool BufferedOutput::close() {
  const bool flushed = flush();
  const bool closed = sink_.close();
  return flushed && closed;
}

}  // namespace zchart
