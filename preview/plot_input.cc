/*
 * Feeds the plot's bytes from a fixed buffer while tracking line and offset. Reading past the
 * buffered bytes triggers refill, which keeps unread ones, so look-ahead works across block
 * borders.
 */
#include "preview/plot_input.h"

#include <algorithm>
#include <span>

namespace zchart::preview {

PlotInput::PlotInput(ByteSource& source) : source_(source), buffer_(kBlockSize) {}

// Reads into buffer_ from `keep` on, after the `keep` bytes at its front.
bool PlotInput::refill() {
  const std::size_t keep = end_ - next_;
  if (atEnd_) return false;
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(next_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
  // Advances by what was dropped, so offsetOfNext stays the same across a refill.
  bufferOffset_ += next_;
  next_ = 0;
  end_ = keep;
  const auto count = source_.readSome(std::span<char>(buffer_.data() + keep, buffer_.size() - keep));
  if (!count) failed_ = true;
  if (!count || *count == 0) {
    atEnd_ = true;
    return false;
  }
  end_ = keep + std::min(*count, buffer_.size() - keep);
  return true;
}

int PlotInput::peekSecond() {
  if (peek() < 0) return -1;
  // refill moves the unread byte to the front and changes next_, so the index is worked out
  // afterwards.
  if (next_ + 1 == end_ && !refill()) return -1;
  return static_cast<unsigned char>(buffer_[next_ + 1]);
}

void PlotInput::endLine(int byte) {
  const std::uint64_t next = offsetOfNext();
  // A carriage return is judged together with the byte after it, which may need a refill.
  if (!endsLine(byte, byte == '\r' ? peek() : -1)) return;
  ++line_;
  lineStart_ = next;
}

PlotPosition PlotInput::position() const {
  const std::uint64_t offset = offsetOfNext();
  return {{line_, offset - lineStart_ + 1}, offset};
}

}  // namespace zchart::preview
