#ifndef ZCHART_IO_BUFFERED_OUTPUT_H
#define ZCHART_IO_BUFFERED_OUTPUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_streams.h"

namespace zchart {

// Collects text in one large block and hands it to a sink whole. The first
// failed write is remembered and nothing is written after it, so the
// destination holds an unbroken prefix of what was meant for it.
class BufferedOutput {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  explicit BufferedOutput(ByteSink& sink) : sink_(sink) {}
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  void write(std::string_view text) {
    if (text.size() > kCapacity - used_) {
      writeSlow(text);
      return;
    }
    text.copy(buffer_.data() + used_, text.size());
    used_ += text.size();
  }
  void writeInteger(std::int64_t value);

  // Hands the buffered bytes to the sink; false once any write has failed.
  bool flush();
  // Flushes, then closes the sink; false when anything was lost.
  bool close();
  bool failed() const { return failed_; }

 private:
  void writeSlow(std::string_view text);

  ByteSink& sink_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::array<char, kCapacity> buffer_;
};

}  // namespace zchart

#endif
