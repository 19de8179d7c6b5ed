#include "io/reading_digest.h"

#include <array>

namespace zchart {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t kSecondMultiplier = 0xC2B2AE3D27D4EB4Fu;

std::uint64_t rotateLeft(std::uint64_t value, int bits) { return value << bits | value >> (64 - bits); }

// Spreads every bit of the state over all of the hash.
std::uint64_t finalMix(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDu;
  value ^= value >> 33;
  value *= kSecondMultiplier;
  return value ^ value >> 33;
}

}  // namespace

std::optional<std::size_t> DigestingSource::readSome(std::span<char> buffer) {
  const auto count = source_.readSome(buffer);
  if (count) add(buffer.first(*count));
  return count;
}

bool DigestingSource::readToEnd() {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const auto count = readSome(buffer);
    if (!count) return false;
    if (*count == 0) return true;
  }
}

void DigestingSource::mix(std::uint64_t word) {
  state_ = rotateLeft(state_ ^ word * kSecondMultiplier, 31) * kMultiplier;
}

void DigestingSource::add(std::span<const char> bytes) {
  count_ += bytes.size();
  std::size_t at = 0;
  // Bytes enter the word they belong to, whatever the reads' sizes.
  while (pendingBytes_ != 0 && at < bytes.size()) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[at++])} << (8 * pendingBytes_);
    if (++pendingBytes_ == 8) {
      mix(pending_);
      pending_ = 0;
      pendingBytes_ = 0;
    }
  }
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    mix(word);
  }
  for (; at < bytes.size(); ++at) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * pendingBytes_++);
  }
}

ReadingDigest DigestingSource::digest() const {
  return {count_, finalMix(rotateLeft(state_ ^ pending_ * kSecondMultiplier, 31) * kMultiplier ^ count_)};
}

}  // namespace zchart
