#ifndef ZCHART_TESTS_SUPPORT_MEMORY_STREAMS_H
#define ZCHART_TESTS_SUPPORT_MEMORY_STREAMS_H

#include <string>
#include <string_view>

#include "io/byte_streams.h"

namespace zchart {

// Serves bytes held in memory, at most `chunkSize` per read, so that tests
// can cut the input at any byte; optionally fails after the last byte.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunkSize = 64 * 1024,
                        bool failAtEnd = false)
      : remaining_(bytes), chunkSize_(chunkSize), failAtEnd_(failAtEnd) {}

  std::optional<std::size_t> readSome(std::span<char> buffer) override;
  void close() override { closed_ = true; }
  bool closed() const { return closed_; }

 private:
  std::string_view remaining_;
  std::size_t chunkSize_;
  bool failAtEnd_;
  bool closed_ = false;
};

// Appends everything written to a string; can be told to refuse writes.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::string& bytes, bool refuseWrites = false)
      : bytes_(bytes), refuseWrites_(refuseWrites) {}

  bool writeAll(std::span<const char> bytes) override;
  bool close() override;
  bool closed() const { return closed_; }

 private:
  std::string& bytes_;
  bool refuseWrites_;
  bool closed_ = false;
};

}  // namespace zchart

#endif
