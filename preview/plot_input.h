#ifndef ZCHART_PREVIEW_PLOT_INPUT_H
#define ZCHART_PREVIEW_PLOT_INPUT_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/byte_streams.h"
#include "io/text_position.h"

namespace zchart::preview {

// Where a byte lies in the plot: its line and column as TextPosition
// counts them, and the count of bytes before it.
struct PlotPosition : TextPosition {
  std::uint64_t offset = 0;
  friend bool operator==(const PlotPosition&, const PlotPosition&) = default;
};

// The plot's bytes a block at a time, with two bytes of look-ahead (an
// HP-GL mnemonic is two letters) and the position of the next byte.
class PlotInput {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit PlotInput(ByteSource& source);
  PlotInput(const PlotInput&) = delete;
  PlotInput& operator=(const PlotInput&) = delete;

  // The next byte (0 to 255), or -1 at the end of the input.
  int peek() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  // The byte after the next one, or -1.
  int peekSecond();
  int get() {
    const int byte = peek();
    if (byte < 0) return byte;
    ++next_;
    if (byte == '\n' || byte == '\r') endLine(byte);
    return byte;
  }

  // The bytes from the next one to the end of those read so far.
  std::string_view buffered() const { return {buffer_.data() + next_, end_ - next_}; }
  // Passes over `count` of the buffered bytes, none of them a line end.
  void skipWithinLine(std::size_t count) { next_ += count; }
  // Passes over `count` of the buffered bytes, the last of them a line
  // feed and none before it a line end.
  void skipPastLineFeed(std::size_t count) {
    next_ += count;
    ++line_;
    lineStart_ = offsetOfNext();
  }
  // Passes over `count` of the buffered bytes, in which `lineFeeds` lines
  // end, each with a line feed (after a carriage return or not), the last
  // of them before the byte `lastLineStart` bytes on, and no other line.
  void skipPastLineFeeds(std::size_t count, std::uint64_t lineFeeds, std::size_t lastLineStart) {
    lineStart_ = offsetOfNext() + lastLineStart;
    line_ += lineFeeds;
    next_ += count;
  }

  PlotPosition position() const;
  // The source failed (rather than ended).
  bool failed() const { return failed_; }

 private:
  bool refill();
  void endLine(int byte);
  std::uint64_t offsetOfNext() const { return bufferOffset_ + next_; }

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bufferOffset_ = 0;  // of buffer_[0] in the plot
  bool atEnd_ = false;
  bool failed_ = false;

  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;  // offset of the current line's first byte
};

}  // namespace zchart::preview

#endif
