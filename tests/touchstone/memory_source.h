/*
 * Keeps the bytes of a source and a sink in strings, so that code written against the byte streams
 * runs without files.
 */
#ifndef ZCHART_TESTS_TOUCHSTONE_MEMORY_SOURCE_H
#define ZCHART_TESTS_TOUCHSTONE_MEMORY_SOURCE_H

#include <algorithm>
#include <cstring>
#include <string>

#include "io/byte_streams.h"

namespace zchart::touchstone {

// Hands out a text in pieces of at most `pieceSize` bytes, so that tokens
// straddle the reader's blocks.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string text, std::size_t pieceSize = 1 << 20)
      : text_(std::move(text)), pieceSize_(pieceSize) {}
  std::optional<std::size_t> readSome(std::span<char> buffer) override {
    // Bounded by the remaining text, so offset_ never passes its end and the subtraction cannot
    // wrap; once the text is used up, each further call returns 0, not an empty optional.
    const std::size_t count = std::min({buffer.size(), pieceSize_, text_.size() - offset_});
    std::memcpy(buffer.data(), text_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  void close() override {}

 private:
  std::string text_;
  std::size_t pieceSize_;
  std::size_t offset_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  bool writeAll(std::span<const char> bytes) override {
    text.append(bytes.data(), bytes.size());
    return true;
  }
  bool close() override { return true; }
  std::string text;
};

}  // namespace zchart::touchstone

#endif
