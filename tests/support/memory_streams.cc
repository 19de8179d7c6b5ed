/*
 * Reads consume a view from the front and writes extend the caller's string, with failures told
 * only by return values.
 */
#include "support/memory_streams.h"

#include <algorithm>

namespace zchart {

std::optional<std::size_t> MemorySource::readSome(std::span<char> buffer) {
  // Bytes 10 long in chunks of 4 read as 4, 4, 2, then nullopt here, or 0 without the flag.
  if (remaining_.empty() && failAtEnd_) return std::nullopt;
  const std::size_t count = std::min({buffer.size(), chunkSize_, remaining_.size()});
  remaining_.copy(buffer.data(), count);
  remaining_.remove_prefix(count);
  return count;
}

bool MemorySink::writeAll(std::span<const char> bytes) {
  if (refuseWrites_ || closed_) return false;
  bytes_.append(bytes.data(), bytes.size());
  return true;
}

bool MemorySink::close() {
  // Taken before the flag is set, so a second close reports false.
  const bool wasOpen = !closed_;
  closed_ = true;
  return wasOpen && !refuseWrites_;
}

}  // namespace zchart
