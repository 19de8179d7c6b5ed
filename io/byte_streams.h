#ifndef ZCHART_IO_BYTE_STREAMS_H
#define ZCHART_IO_BYTE_STREAMS_H

#include <cstddef>
#include <optional>
#include <span>

namespace zchart {

// Where bytes come from: a file, a pipe, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the front of `buffer`; 0 at the end of the input, nullopt when
  // the input fails.
  virtual std::optional<std::size_t> readSome(std::span<char> buffer) = 0;
  virtual void close() = 0;
};

// Where bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes every byte or reports failure.
  virtual bool writeAll(std::span<const char> bytes) = 0;
  // Releases the destination; false when that fails.
  virtual bool close() = 0;
};

}  // namespace zchart

#endif
