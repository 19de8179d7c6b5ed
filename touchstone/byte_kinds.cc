#include "touchstone/byte_kinds.h"

#include <bit>
#include <cstring>

namespace zchart::touchstone {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight bytes from `at`, the first in the lowest byte on every machine.
std::uint64_t loadBytes(const char* at) {
  std::uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) {
    bytes = (bytes >> 56) | ((bytes >> 40) & 0xFF00) | ((bytes >> 24) & 0xFF0000) | ((bytes >> 8) & 0xFF000000) |
            ((bytes << 8) & 0xFF00000000) | ((bytes << 24) & 0xFF0000000000) | ((bytes << 40) & 0xFF000000000000) |
            (bytes << 56);
  }
  return bytes;
}

// The high bit of each byte of `low` (bytes below 0x80) that is `c`: a
// byte's high bit stays clear on adding 0x7F only when it is 0.
constexpr std::uint64_t equalBytes(std::uint64_t low, unsigned char c) {
  return ~((low ^ (kOnes * c)) + ~kHighBits) & kHighBits;
}

// The high bit of each byte of `low` (bytes below 0x80) from `first` to
// `last`.
constexpr std::uint64_t bytesBetween(std::uint64_t low, unsigned char first, unsigned char last) {
  return (low + kOnes * (0x80 - first)) & ~(low + kOnes * (0x7F - last)) & kHighBits;
}

// The high bits of eight bytes gathered into the low eight bits, byte i's
// into bit i.
constexpr std::uint64_t gatherHighBits(std::uint64_t bits) { return ((bits >> 7) * 0x0102040810204080) >> 56; }

// Adds the kinds of the eight bytes `bytes` at bit `shift`, of those whose
// high bits `kept` holds.
inline void addBytes(std::uint64_t bytes, std::uint64_t kept, unsigned shift, ByteKinds& kinds) {
  const std::uint64_t low = bytes & ~kHighBits;
  const std::uint64_t digits = bytesBetween(low, '0', '9');
  const std::uint64_t points = equalBytes(low, '.');
  const std::uint64_t signs = equalBytes(low, '+') | equalBytes(low, '-');
  const std::uint64_t exponents = equalBytes(low | kOnes * 0x20, 'e');
  const std::uint64_t blanks = equalBytes(low, ' ') | equalBytes(low, '\t') | bytesBetween(low, '\v', '\f');
  kinds.others |= (bytes | ~(digits | points | signs | exponents | blanks)) & kept;
  // Bytes from 0x80 on are of no kind.
  const std::uint64_t keptLow = kept & ~bytes;
  kinds.digits |= gatherHighBits(digits & keptLow) << shift;
  kinds.points |= gatherHighBits(points & keptLow) << shift;
  kinds.signs |= gatherHighBits(signs & keptLow) << shift;
  kinds.exponents |= gatherHighBits(exponents & keptLow) << shift;
}

// Adds the word bytes of the eight bytes `bytes` at bit `shift`, of those
// whose high bits `kept` holds.
inline void addWordBytes(std::uint64_t bytes, std::uint64_t kept, unsigned shift, WordBytes& words) {
  const std::uint64_t low = bytes & ~kHighBits;
  // With no LF among them, the blanks are the spaces and the bytes from
  // tab to FF.
  const std::uint64_t blanks = (equalBytes(low, ' ') | bytesBetween(low, '\t', '\f')) & ~bytes;
  const std::uint64_t ofNumbers = (bytesBetween(low, '+', '9') | equalBytes(low | kOnes * 0x20, 'e')) & ~bytes;
  words.inWord |= gatherHighBits(~blanks & kept) << shift;
  words.unusual |= gatherHighBits(~(blanks | ofNumbers) & kept) << shift;
}

}  // namespace

WordBytes wordBytesPortable(const char* bytes, std::size_t count) {
  WordBytes words;
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) addWordBytes(loadBytes(bytes + at), kHighBits, static_cast<unsigned>(at), words);
  if (at < count) {
    const std::uint64_t kept = ((std::uint64_t{1} << (8 * (count - at))) - 1) & kHighBits;
    addWordBytes(loadBytes(bytes + at), kept, static_cast<unsigned>(at), words);
  }
  return words;
}

ByteKinds byteKindsPortable(const char* bytes, std::size_t count) {
  ByteKinds kinds;
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) addBytes(loadBytes(bytes + at), kHighBits, static_cast<unsigned>(at), kinds);
  if (at < count) {
    const std::uint64_t kept = ((std::uint64_t{1} << (8 * (count - at))) - 1) & kHighBits;
    addBytes(loadBytes(bytes + at), kept, static_cast<unsigned>(at), kinds);
  }
  return kinds;
}

}  // namespace zchart::touchstone
