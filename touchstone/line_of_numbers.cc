#include "touchstone/line_of_numbers.h"

#include <algorithm>
#include <bit>

#include "touchstone/byte_kinds.h"
#include "touchstone/byte_kinds_avx2.h"

namespace zchart::touchstone {

namespace {

// Fewer whole digits than this, times at most 10^99, stay below 10^308:
// within double range, so that every number of such a line has a value.
constexpr std::size_t kMaxLengthWithExponents = 209;

// The set bits of `bits`, counted in the word: a build for the baseline
// instructions makes a library call of std::popcount.
constexpr std::size_t bitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
}

// `bits` moved one byte on: bit i for byte i - 1, the first from the top
// bit of the chunk before.
constexpr std::uint64_t oneOn(std::uint64_t bits, std::uint64_t before) { return bits << 1 | before >> 63; }

// a + b + carry, the carry out left in `carry`.
constexpr std::uint64_t addWithCarry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  const std::uint64_t sum = a + b;
  const std::uint64_t total = sum + carry;
  carry = static_cast<std::uint64_t>(sum < a) | static_cast<std::uint64_t>(total < sum);
  return total;
}

// The judgement of a line's chunks one after another, carrying what a
// rule about the byte before another needs across chunks.
class LineJudgement {
 public:
  // Judges the next chunk of kinds `kinds`, whose word bytes it leaves in
  // `inWord`: the bytes where words begin.
  [[gnu::always_inline]] std::uint64_t add(const ByteKinds& kinds, std::uint64_t& inWord) {
    problems_ |= kinds.others;
    const std::uint64_t digits = kinds.digits;
    const std::uint64_t points = kinds.points;
    const std::uint64_t signs = kinds.signs;
    const std::uint64_t exponents = kinds.exponents;
    inWord = digits | points | signs | exponents;
    const std::uint64_t starts = inWord & ~oneOn(inWord, wordBefore_);
    const std::uint64_t numberSigns = signs & starts;
    const std::uint64_t afterNumberSigns = oneOn(numberSigns, numberSignsBefore_);
    // A digit follows a number's sign, or a point.
    problems_ |= afterNumberSigns & ~(digits | points);
    // After a point, digits run to an exponent or the word's end: adding
    // a bit there carries it through the run to the byte after.
    const std::uint64_t fractionEnds = addWithCarry(digits, oneOn(points, pointsBefore_), fractionCarry_);
    // A point that begins a number, or follows its sign, has a digit after
    // it: no number is a point alone.
    const std::uint64_t leadingPoints = points & (starts | afterNumberSigns);
    problems_ |= oneOn(leadingPoints, leadingPointsBefore_) & ~digits;
    pointsBefore_ = points;
    wordBefore_ = inWord;
    numberSignsBefore_ = numberSigns;
    leadingPointsBefore_ = leadingPoints;
    if ((exponents | exponentTail_) == 0) {
      // Most chunks: no exponent in them, none running on into them. A
      // sign begins a number.
      problems_ |= signs & ~starts;
      problems_ |= fractionEnds & ~digits & inWord;
    } else {
      addExponents(kinds, inWord, numberSigns, fractionEnds);
    }
    digitsOrPointsBefore_ = digits | points;
    return starts;
  }

  // Whether the line of `length` bytes whose chunks were all added holds
  // only numbers that certainly have a value.
  [[gnu::always_inline]] bool accepts(std::size_t length) const {
    return problems_ == 0 && (!anyExponent_ || length <= kMaxLengthWithExponents);
  }

 private:
  // The rules about exponents, for a chunk with one or after one.
  [[gnu::always_inline]] void addExponents(const ByteKinds& kinds, std::uint64_t inWord, std::uint64_t numberSigns,
                                           std::uint64_t fractionEnds) {
    const std::uint64_t digits = kinds.digits;
    const std::uint64_t signs = kinds.signs;
    const std::uint64_t exponents = kinds.exponents;
    anyExponent_ = true;
    const std::uint64_t afterExponents = oneOn(exponents, exponentsBefore_);
    const std::uint64_t exponentSigns = signs & afterExponents;
    // A sign begins a number or its exponent, and a digit follows an
    // exponent's sign.
    problems_ |= signs & ~(numberSigns | exponentSigns);
    problems_ |= oneOn(exponentSigns, exponentSignsBefore_) & ~digits;
    // An exponent follows a digit or a point, and a digit or a sign
    // follows it.
    problems_ |= exponents & ~oneOn(digits | kinds.points, digitsOrPointsBefore_);
    problems_ |= afterExponents & ~(digits | signs);
    // From an exponent's sign or first digit on, digits run to the word's
    // end, as a fraction's run. At most two digits.
    const std::uint64_t exponentRuns = digits | exponentSigns;
    const std::uint64_t exponentEnds = addWithCarry(exponentRuns, afterExponents, exponentCarry_);
    problems_ |= exponentEnds & ~exponentRuns & inWord;
    const std::uint64_t exponentDigits = exponentRuns & ~exponentEnds & digits;
    problems_ |= exponentDigits & oneOn(exponentDigits, exponentDigitsBefore_) &
                 (exponentDigits << 2 | exponentDigitsBefore_ >> 62);
    problems_ |= fractionEnds & ~digits & inWord & ~exponents;
    exponentsBefore_ = exponents;
    exponentSignsBefore_ = exponentSigns;
    exponentDigitsBefore_ = exponentDigits;
    // What runs on into the next chunk: an exponent at this one's end, or
    // the run after one, which carries out.
    exponentTail_ = exponents >> 63 | exponentCarry_;
  }

  bool anyExponent_ = false;
  std::uint64_t problems_ = 0;
  // Of the chunk before: its kinds, and the carries of the runs of digits
  // followed across chunks.
  std::uint64_t digitsOrPointsBefore_ = 0;
  std::uint64_t pointsBefore_ = 0;
  std::uint64_t wordBefore_ = 0;
  std::uint64_t numberSignsBefore_ = 0;
  std::uint64_t leadingPointsBefore_ = 0;
  std::uint64_t fractionCarry_ = 0;
  // Of the exponents, set only by addExponents: where exponentTail_ is
  // zero, so is all of them that the next chunk would read.
  std::uint64_t exponentTail_ = 0;
  std::uint64_t exponentsBefore_ = 0;
  std::uint64_t exponentSignsBefore_ = 0;
  std::uint64_t exponentDigitsBefore_ = 0;
  std::uint64_t exponentCarry_ = 0;
};

}  // namespace

// The chunks reach the byte after the line, a blank, so that every rule
// about the byte after another sees it.
bool LineOfNumbers::readWithoutAvx2(const char* line, std::size_t length) {
  if (length > kMaxLength) return false;
  chunks_ = length / 64 + 1;
  std::size_t words = 0;
  LineJudgement judgement;
  for (std::size_t chunk = 0; chunk < chunks_; ++chunk) {
    const std::size_t first = 64 * chunk;
    starts_[chunk] = judgement.add(byteKinds(line + first, std::min<std::size_t>(64, length - first)), inWord_[chunk]);
    words += bitCount(starts_[chunk]);
  }
  wordCount_ = words;
  return judgement.accepts(length);
}

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
// The same built for the machine that has AVX2, and with it BMI and
// POPCNT, the sorting inline; built for each count of whole chunks, so
// that nothing is kept for a chunk before the first or after the last.
template <std::size_t wholeChunks>
[[gnu::always_inline]] __attribute__((target("avx2,bmi,popcnt"))) inline bool LineOfNumbers::readInChunksWithAvx2(
    const char* line, std::size_t length) {
  chunks_ = wholeChunks + 1;
  std::size_t words = 0;
  LineJudgement judgement;
  // The whole chunks, and the last one, which holds the byte after the
  // line and may hold no more.
  for (std::size_t chunk = 0; chunk < wholeChunks; ++chunk) {
    starts_[chunk] = judgement.add(avx2::sortedKinds(line + 64 * chunk, 64), inWord_[chunk]);
    words += static_cast<std::size_t>(std::popcount(starts_[chunk]));
  }
  starts_[wholeChunks] =
      judgement.add(avx2::sortedKinds(line + 64 * wholeChunks, length % 64), inWord_[wholeChunks]);
  words += static_cast<std::size_t>(std::popcount(starts_[wholeChunks]));
  wordCount_ = words;
  return judgement.accepts(length);
}

__attribute__((target("avx2,bmi,popcnt"))) bool LineOfNumbers::readWithAvx2(const char* line, std::size_t length) {
  static_assert(kMaxLength / 64 == 3);
  switch (length / 64) {
    case 0:
      return readInChunksWithAvx2<0>(line, length);
    case 1:
      return readInChunksWithAvx2<1>(line, length);
    case 2:
      return readInChunksWithAvx2<2>(line, length);
    case 3:
      return readInChunksWithAvx2<3>(line, length);
    default:
      return false;
  }
}
#endif

bool LineOfNumbers::readBoundsWithoutAvx2(const char* line, std::size_t length) {
  if (length > kMaxLength) return false;
  chunks_ = length / 64 + 1;
  std::uint64_t unusual = 0;
  std::uint64_t wordBefore = 0;
  std::size_t words = 0;
  for (std::size_t chunk = 0; chunk < chunks_; ++chunk) {
    const std::size_t first = 64 * chunk;
    const WordBytes bytes = wordBytes(line + first, std::min<std::size_t>(64, length - first));
    unusual |= bytes.unusual;
    starts_[chunk] = bytes.inWord & ~oneOn(bytes.inWord, wordBefore);
    inWord_[chunk] = bytes.inWord;
    words += bitCount(starts_[chunk]);
    wordBefore = bytes.inWord;
  }
  wordCount_ = words;
  return unusual == 0;
}

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
// The same built for AVX2 as readWithAvx2 is.
template <std::size_t wholeChunks>
[[gnu::always_inline]] __attribute__((target("avx2,bmi,popcnt"))) inline bool LineOfNumbers::readBoundsInChunksWithAvx2(
    const char* line, std::size_t length) {
  chunks_ = wholeChunks + 1;
  std::uint64_t unusual = 0;
  std::uint64_t wordBefore = 0;
  std::size_t words = 0;
  const auto add = [&](std::size_t chunk, const WordBytes& bytes) {
    unusual |= bytes.unusual;
    starts_[chunk] = bytes.inWord & ~oneOn(bytes.inWord, wordBefore);
    inWord_[chunk] = bytes.inWord;
    words += static_cast<std::size_t>(std::popcount(starts_[chunk]));
    wordBefore = bytes.inWord;
  };
  for (std::size_t chunk = 0; chunk < wholeChunks; ++chunk) add(chunk, avx2::sortedWordBytes(line + 64 * chunk, 64));
  add(wholeChunks, avx2::sortedWordBytes(line + 64 * wholeChunks, length % 64));
  wordCount_ = words;
  return unusual == 0;
}

__attribute__((target("avx2,bmi,popcnt"))) bool LineOfNumbers::readBoundsWithAvx2(const char* line,
                                                                                   std::size_t length) {
  switch (length / 64) {
    case 0:
      return readBoundsInChunksWithAvx2<0>(line, length);
    case 1:
      return readBoundsInChunksWithAvx2<1>(line, length);
    case 2:
      return readBoundsInChunksWithAvx2<2>(line, length);
    case 3:
      return readBoundsInChunksWithAvx2<3>(line, length);
    default:
      return false;
  }
}
#endif

namespace {

// Where word `index` of the line whose chunks' word starts are `starts`
// begins, the starts counted by `count`.
template <std::size_t (*count)(std::uint64_t)>
[[gnu::always_inline]] inline std::size_t startOfWord(const std::uint64_t* starts, std::size_t index) {
  for (std::size_t chunk = 0;; ++chunk) {
    std::uint64_t here = starts[chunk];
    const std::size_t words = count(here);
    if (index < words) {
      for (; index > 0; --index) here &= here - 1;
      return 64 * chunk + static_cast<std::size_t>(std::countr_zero(here));
    }
    index -= words;
  }
}

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
__attribute__((target("popcnt"))) inline std::size_t popcountOf(std::uint64_t bits) {
  return static_cast<std::size_t>(std::popcount(bits));
}

// The same by the machine's own count of bits, and its BMI.
__attribute__((target("popcnt,bmi"))) std::size_t startOfWordWithPopcount(const std::uint64_t* starts,
                                                                         std::size_t index) {
  return startOfWord<popcountOf>(starts, index);
}
#endif

}  // namespace

std::size_t LineOfNumbers::wordStart(std::size_t index) const {
#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)
  if (kMachineHasAvx2) return startOfWordWithPopcount(starts_, index);
#endif
  return startOfWord<bitCount>(starts_, index);
}

}  // namespace zchart::touchstone
