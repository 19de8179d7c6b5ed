#ifndef ZCHART_IO_READING_DIGEST_H
#define ZCHART_IO_READING_DIGEST_H

#include <cstdint>

#include "io/byte_streams.h"

namespace zchart {

// What one reading of a file gave, in constant memory: the count of its
// bytes and a 64-bit hash of them, the same however the reads split them.
// Two readings that differ agree in both only by a chance of about 1 in
// 2^64; the hash is no defence against a file made to collide.
struct ReadingDigest {
  std::uint64_t count = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const ReadingDigest&, const ReadingDigest&) = default;
};

// Passes another source's bytes on and digests them, so that a program
// that reads a file twice can tell whether both readings were the same.
class DigestingSource final : public ByteSource {
 public:
  explicit DigestingSource(ByteSource& source) : source_(source) {}

  std::optional<std::size_t> readSome(std::span<char> buffer) override;
  void close() override { source_.close(); }

  // Reads what the reader left to the end, so that the digest covers the
  // whole source; false when the source fails.
  bool readToEnd();
  ReadingDigest digest() const;

 private:
  void add(std::span<const char> bytes);
  void mix(std::uint64_t word);

  ByteSource& source_;
  std::uint64_t count_ = 0;
  std::uint64_t state_ = 0x243F6A8885A308D3u;
  // The bytes of a word not yet complete, lowest first.
  std::uint64_t pending_ = 0;
  unsigned pendingBytes_ = 0;
};

}  // namespace zchart

#endif
