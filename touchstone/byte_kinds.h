#ifndef ZCHART_TOUCHSTONE_BYTE_KINDS_H
#define ZCHART_TOUCHSTONE_BYTE_KINDS_H

#include <cstddef>
#include <cstdint>

namespace zchart::touchstone {

// The bytes of up to 64 that a line of numbers holds, bit i for byte i.
// Blanks (space, tab, VT, FF) are those of no kind here; `others` is not
// zero when some byte is neither a blank nor of a kind here.
struct ByteKinds {
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t signs = 0;      // '+' and '-'
  std::uint64_t exponents = 0;  // 'e' and 'E'
  std::uint64_t others = 0;
};

// Bytes past the `count` bytes given that a reading of their kinds loads;
// they must be readable and are taken for blanks.
constexpr std::size_t kByteKindsReadPast = 31;

// The kinds of the `count` (at most 64) bytes at `bytes`, eight at a time
// in a 64-bit word: any machine.
ByteKinds byteKindsPortable(const char* bytes, std::size_t count);

#if defined(__SSE2__)
#define ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS 1
// The same, sixteen at a time in SSE2.
ByteKinds byteKindsSse2(const char* bytes, std::size_t count);
#endif

// Not on Windows, whose builds do not align the stack for 32-byte spills.
#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__GNUC__) && !defined(_WIN32)
#define ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS 1
// Whether the machine running has AVX2, and BMI and POPCNT with it (as
// every such machine does), asked once at start.
extern const bool kMachineHasAvx2;
// The same, thirty-two at a time in AVX2, as the line's reading inlines it:
// only where kMachineHasAvx2.
ByteKinds byteKindsAvx2(const char* bytes, std::size_t count);
#endif

// The quickest of those this build carries that every machine it runs on
// has: AVX2 is chosen once a line, by the line's reading.
inline ByteKinds byteKinds(const char* bytes, std::size_t count) {
#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)
  return byteKindsSse2(bytes, count);
#else
  return byteKindsPortable(bytes, count);
#endif
}

// Fewer kinds of up to 64 bytes of a line without a line end, for words
// whose syntax is known already: bit i for byte i.
struct WordBytes {
  // Bytes of words: neither blanks (space, tab, VT, FF) nor bytes past the
  // count.
  std::uint64_t inWord = 0;
  // Bytes of words that are none of '+' to '9', 'e' and 'E': those that
  // may mean more than a byte of a number (a comment, a CR, a keyword).
  std::uint64_t unusual = 0;
};

// The word bytes of the `count` (at most 64) bytes at `bytes`, which hold
// no LF, eight at a time in a 64-bit word; kByteKindsReadPast bytes after
// them are loaded too.
WordBytes wordBytesPortable(const char* bytes, std::size_t count);

#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)
// The same, sixteen at a time in SSE2.
WordBytes wordBytesSse2(const char* bytes, std::size_t count);
#endif

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
// The same, thirty-two at a time in AVX2, as the line's reading inlines it:
// only where kMachineHasAvx2.
WordBytes wordBytesAvx2(const char* bytes, std::size_t count);
#endif

// As byteKinds, the quickest that needs no AVX2.
inline WordBytes wordBytes(const char* bytes, std::size_t count) {
#if defined(ZCHART_TOUCHSTONE_SSE2_BYTE_KINDS)
  return wordBytesSse2(bytes, count);
#else
  return wordBytesPortable(bytes, count);
#endif
}

}  // namespace zchart::touchstone

#endif
