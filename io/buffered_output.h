#ifndef ZCHART_IO_BUFFERED_OUTPUT_H
#define ZCHART_IO_BUFFERED_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "io/byte_streams.h"

namespace zchart {

// Collects text in one large block and hands it to a sink whole. The first
// failed write is remembered and nothing is written after it, so the
// destination holds an unbroken prefix of what was meant for it.
class BufferedOutput {
 public:
  static constexpr std::size_t kDefaultCapacity = 512 * 1024;

  explicit BufferedOutput(ByteSink& sink, std::size_t capacity = kDefaultCapacity)
      : sink_(sink), capacity_(capacity), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  void write(std::string_view text) {
    if (text.size() > capacity_ - used_) {
      writeSlow(text);
      return;
    }
    text.copy(buffer_.get() + used_, text.size());
    used_ += text.size();
  }
  void writeInteger(std::int64_t value);
  void writeRepeated(char character, std::size_t count);

  // Room for `size` bytes (at most the capacity) to be written in place,
  // then handed back with commit(), which takes the end of what was written.
  char* reserve(std::size_t size) {
    if (size > capacity_ - used_) flush();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

  // Hands the buffered bytes to the sink; false once any write has failed.
  bool flush();
  // Flushes, then closes the sink; false when anything was lost.
  bool close();
  bool failed() const { return failed_; }
  std::size_t capacity() const { return capacity_; }

 private:
  void writeSlow(std::string_view text);

  ByteSink& sink_;
  const std::size_t capacity_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace zchart

#endif
