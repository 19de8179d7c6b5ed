#ifndef ZCHART_TOUCHSTONE_LINE_OF_NUMBERS_H
#define ZCHART_TOUCHSTONE_LINE_OF_NUMBERS_H

#include <cstddef>
#include <bit>
#include <cstdint>

#include "touchstone/byte_kinds.h"

namespace zchart::touchstone {

// The words of a line of network data, checked eight bytes at a time: one
// bit a byte for each kind of byte, and the shape of every number judged
// from those bits at once, without a number's end waiting on the one
// before it.
class LineOfNumbers {
 public:
  static constexpr std::size_t kMaxLength = 255;
  // Bytes past a line's end that read() loads; the caller keeps them
  // readable.
  static constexpr std::size_t kReadPast = kByteKindsReadPast;

  // Whether the `length` bytes at `line`, which hold no line end, are
  // words that parseDecimalNumber certainly accepts, parted by blanks,
  // tabs, VT or FF: each word an optional sign, digits with at most one
  // '.', and an exponent of at most two digits. false for anything else
  // (longer lines, other bytes, other shapes), which needs a word's care.
  bool read(const char* line, std::size_t length) {
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
    if (kMachineHasAvx2) return readWithAvx2(line, length);
#endif
    return readWithoutAvx2(line, length);
  }
  // read() by either sorting of bytes, readWithAvx2 only where
  // kMachineHasAvx2.
  bool readWithoutAvx2(const char* line, std::size_t length);
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  bool readWithAvx2(const char* line, std::size_t length);
#endif
  // Only the words' bounds, for a line whose words a reading that checked
  // them has read already: whether the `length` bytes at `line`, which
  // hold no line end, are words of the bytes of numbers ('+' to '9', 'e'
  // and 'E') parted by blanks, tabs, VT or FF, so that next() would split
  // them there too. false for longer lines and any other byte (a comment,
  // a CR, a keyword), whose line needs a word's care.
  bool readBounds(const char* line, std::size_t length) {
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
    if (kMachineHasAvx2) return readBoundsWithAvx2(line, length);
#endif
    return readBoundsWithoutAvx2(line, length);
  }
  // readBounds() by either sorting of bytes, readBoundsWithAvx2 only where
  // kMachineHasAvx2.
  bool readBoundsWithoutAvx2(const char* line, std::size_t length);
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  bool readBoundsWithAvx2(const char* line, std::size_t length);
#endif

  // After read() or readBounds() is true: the number of words, and where word `index`
  // (below wordCount()) begins and ends.
  std::size_t wordCount() const { return wordCount_; }
  std::size_t wordStart(std::size_t index) const;
  std::size_t wordEnd(std::size_t start) const {
    std::size_t chunk = start / 64;
    // The bytes from `start` on that are no word's: the first ends it.
    std::uint64_t outside = ~inWord_[chunk] & (~std::uint64_t{0} << (start % 64));
    while (outside == 0) outside = ~inWord_[++chunk];
    return 64 * chunk + static_cast<std::size_t>(std::countr_zero(outside));
  }
  // Where the first word from byte `from` on begins, when one does: the
  // next word's start from a word's end, without counting the words before.
  std::size_t nextWordStart(std::size_t from) const {
    std::size_t chunk = from / 64;
    std::uint64_t starts = starts_[chunk] & (~std::uint64_t{0} << (from % 64));
    while (starts == 0) starts = starts_[++chunk];
    return 64 * chunk + static_cast<std::size_t>(std::countr_zero(starts));
  }

 private:
  static constexpr std::size_t kChunks = (kMaxLength + 1 + 63) / 64;
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  // read() and readBounds() of a line of `wholeChunks` whole chunks and
  // a last one.
  template <std::size_t wholeChunks>
  bool readInChunksWithAvx2(const char* line, std::size_t length);
  template <std::size_t wholeChunks>
  bool readBoundsInChunksWithAvx2(const char* line, std::size_t length);
#endif
  // Bit i of chunk c for byte 64c + i: where words begin, and the bytes
  // inside them.
  std::uint64_t starts_[kChunks] = {};
  std::uint64_t inWord_[kChunks] = {};
  std::size_t chunks_ = 0;
  std::size_t wordCount_ = 0;
};

}  // namespace zchart::touchstone

#endif
