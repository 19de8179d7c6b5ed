#include "touchstone/line_of_numbers.h"

#include <algorithm>
#include <bit>

#include "touchstone/byte_kinds.h"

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

}  // namespace

bool LineOfNumbers::read(const char* line, std::size_t length) {
  if (length > kMaxLength) return false;
  // The chunks reach the byte after the line, a blank, so that every rule
  // about the byte after another sees it.
  chunks_ = length / 64 + 1;
  std::uint64_t others = 0;
  std::uint64_t anyExponent = 0;
  std::uint64_t problems = 0;
  // The kinds of the chunk before, and the carries of the runs of digits
  // followed across chunks.
  ByteKinds before;
  std::uint64_t wordBefore = 0;
  std::uint64_t numberSignsBefore = 0;
  std::uint64_t exponentSignsBefore = 0;
  std::uint64_t leadingPointsBefore = 0;
  std::uint64_t exponentDigitsBefore = 0;
  std::uint64_t exponentCarry = 0;
  std::uint64_t fractionCarry = 0;
  wordCount_ = 0;
  for (std::size_t chunk = 0; chunk < chunks_; ++chunk) {
    const std::size_t first = 64 * chunk;
    const ByteKinds kinds = byteKinds(line + first, std::min<std::size_t>(64, length - first));
    others |= kinds.others;
    const std::uint64_t digits = kinds.digits;
    const std::uint64_t points = kinds.points;
    const std::uint64_t signs = kinds.signs;
    const std::uint64_t exponents = kinds.exponents;
    const std::uint64_t inWord = digits | points | signs | exponents;
    const std::uint64_t starts = inWord & ~oneOn(inWord, wordBefore);
    const std::uint64_t afterExponents = oneOn(exponents, before.exponents);
    const std::uint64_t numberSigns = signs & starts;
    const std::uint64_t exponentSigns = signs & afterExponents;
    const std::uint64_t afterNumberSigns = oneOn(numberSigns, numberSignsBefore);
    // A sign begins a number or its exponent, and a digit follows it, or
    // a point after a number's sign.
    problems |= signs & ~(numberSigns | exponentSigns);
    problems |= afterNumberSigns & ~(digits | points);
    problems |= oneOn(exponentSigns, exponentSignsBefore) & ~digits;
    // An exponent follows a digit or a point, and a digit or a sign
    // follows it.
    problems |= exponents & ~oneOn(digits | points, before.digits | before.points);
    problems |= afterExponents & ~(digits | signs);
    // From an exponent's sign or first digit on, digits run to the word's
    // end: adding a bit there carries it through the run to the byte
    // after, which must be a blank. At most two digits.
    const std::uint64_t exponentRuns = digits | exponentSigns;
    const std::uint64_t exponentEnds = addWithCarry(exponentRuns, afterExponents, exponentCarry);
    problems |= exponentEnds & ~exponentRuns & inWord;
    const std::uint64_t exponentDigits = exponentRuns & ~exponentEnds & digits;
    problems |= exponentDigits & oneOn(exponentDigits, exponentDigitsBefore) &
                (exponentDigits << 2 | exponentDigitsBefore >> 62);
    // After a point, digits run to an exponent or the word's end.
    const std::uint64_t fractionEnds = addWithCarry(digits, oneOn(points, before.points), fractionCarry);
    problems |= fractionEnds & ~digits & inWord & ~exponents;
    // A point that begins a number, or follows its sign, has a digit after
    // it: no number is a point alone.
    const std::uint64_t leadingPoints = points & (starts | afterNumberSigns);
    problems |= oneOn(leadingPoints, leadingPointsBefore) & ~digits;
    anyExponent |= exponents;
    starts_[chunk] = starts;
    inWord_[chunk] = inWord;
    wordCount_ += bitCount(starts);
    before = kinds;
    wordBefore = inWord;
    numberSignsBefore = numberSigns;
    exponentSignsBefore = exponentSigns;
    leadingPointsBefore = leadingPoints;
    exponentDigitsBefore = exponentDigits;
  }
  return (others | problems) == 0 && (anyExponent == 0 || length <= kMaxLengthWithExponents);
}

bool LineOfNumbers::readBounds(const char* line, std::size_t length) {
  if (length > kMaxLength) return false;
  chunks_ = length / 64 + 1;
  std::uint64_t unusual = 0;
  std::uint64_t wordBefore = 0;
  wordCount_ = 0;
  for (std::size_t chunk = 0; chunk < chunks_; ++chunk) {
    const std::size_t first = 64 * chunk;
    const WordBytes words = wordBytes(line + first, std::min<std::size_t>(64, length - first));
    unusual |= words.unusual;
    const std::uint64_t starts = words.inWord & ~oneOn(words.inWord, wordBefore);
    starts_[chunk] = starts;
    inWord_[chunk] = words.inWord;
    wordCount_ += bitCount(starts);
    wordBefore = words.inWord;
  }
  return unusual == 0;
}

std::size_t LineOfNumbers::wordStart(std::size_t index) const {
  for (std::size_t chunk = 0;; ++chunk) {
    std::uint64_t starts = starts_[chunk];
    const auto count = bitCount(starts);
    if (index < count) {
      for (; index > 0; --index) starts &= starts - 1;
      return 64 * chunk + static_cast<std::size_t>(std::countr_zero(starts));
    }
    index -= count;
  }
}

}  // namespace zchart::touchstone
