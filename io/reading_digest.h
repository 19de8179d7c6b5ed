#ifndef ZCHART_IO_READING_DIGEST_H
#define ZCHART_IO_READING_DIGEST_H

#include <array>
#include <cstdint>

#include "io/byte_streams.h"

namespace zchart {

// What one reading of a file gave, in constant memory: the count of its
// bytes and a 64-bit hash of them, the same however the reads split them.
// Two readings that differ agree in both only by a chance of about 1 in
// 2^64; the hash is no defence against a file made to collide. Digests are
// compared within one run: the machine's byte order is in them.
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
  // Eight words a stripe, each into a state of its own, so that the eight
  // chains of multiplications run side by side.
  static constexpr std::size_t kStripeBytes = 64;
  using States = std::array<std::uint64_t, kStripeBytes / 8>;

  void add(std::span<const char> bytes);
  static void mixStripe(States& states, const char* stripe);

  ByteSource& source_;
  std::uint64_t count_ = 0;
  States states_ = {0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u,
                     0x082EFA98EC4E6C89u, 0x452821E638D01377u, 0xBE5466CF34E90C6Cu,
                     0xC0AC29B7C97C50DDu, 0x3F84D5B5B5470917u};
  // The bytes of a stripe not yet complete.
  std::array<char, kStripeBytes> pending_{};
  std::size_t pendingBytes_ = 0;
};

}  // namespace zchart

#endif
