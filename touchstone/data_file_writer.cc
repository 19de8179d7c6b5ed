#include "touchstone/data_file_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "io/shortest_double.h"
#include "plot/data_file_contract.h"

namespace zchart::touchstone {

std::string_view shortestDecimal(double value, std::span<char, 32> text) {
  char written[kShortestDoubleRoom];
  const auto length = static_cast<std::size_t>(writeShortestDouble(value, written) - written);
  std::memcpy(text.data(), written, length);
  return std::string_view(text.data(), length);
}

namespace {

// Half a single's last place, in the 29 bits of a double's fraction that a
// single drops.
constexpr std::uint64_t kMidway = std::uint64_t{1} << 28;

// Whether zchart, which rounds the text to the nearest single, ties to
// even, reads the shortest decimal of the double of `bits` as the double's
// own rounding to single: the text and the double both lie in the interval
// of numbers that read back as the double, and each midpoint between two
// singles is a double, which reads back as itself, so unless it is the
// double it lies outside that interval and on the same side of both. Only
// from 2^-126 up to 2^127, where zchart's reading has no exceptions and a
// single keeps the double's leading 24 bits; the midpoints themselves take
// zchart's reading.
bool readsAsRounded(std::uint64_t bits) {
  constexpr int kSmallestExponent = 1023 - 126;
  constexpr int kLargestExponent = 1023 + 126;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
  return biasedExponent >= kSmallestExponent && biasedExponent <= kLargestExponent &&
         (bits & ((kMidway << 1) - 1)) != kMidway;
}

// That rounding, in integers, so no wider evaluation of floating point can
// touch it.
float roundedToSingle(std::uint64_t bits) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  // The exponent rebiased from a double's to a single's: with the fraction's
  // leading 23 bits after it, the single's magnitude.
  constexpr std::uint64_t kRebias = std::uint64_t{1023 - 127} << 52;
  // Half a last place added before the cut rounds up what lies above the
  // midpoint; the midpoint itself never comes here.
  const auto magnitude = static_cast<std::uint32_t>(((bits & ~kSign) - kRebias + kMidway) >> 29);
  const auto sign = static_cast<std::uint32_t>(bits >> 32) & 0x80000000u;
  return std::bit_cast<float>(sign | magnitude);
}

}  // namespace

std::optional<float> singleAsRead(double value, std::string_view text) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (!readsAsRounded(bits)) return data_file::valueAsRead(text);
  return roundedToSingle(bits);
}

bool isUsableReference(double referenceImpedance) {
  char text[32];
  const auto read = data_file::valueAsRead(shortestDecimal(referenceImpedance, text));
  return read && *read > 0.0f && std::isfinite(*read);
}

void DataFileWriter::writeHeader(double referenceImpedance, const std::array<std::string, kPenCount>& words) {
  char text[32];
  const std::string_view reference = shortestDecimal(referenceImpedance, text);
  referenceAsRead_ = data_file::valueAsRead(reference).value_or(0.0f);
  openCircuitResistance_ = data_file::openCircuitResistance(referenceAsRead_);
  output_.write(reference);
  output_.write("\n");
  for (int pen = 1; pen <= kPenCount; ++pen) {
    output_.writeInteger(pen);
    output_.write(" ");
    output_.write(words[static_cast<std::size_t>(pen - 1)]);
    output_.write("\n");
  }
}

bool DataFileWriter::writePoint(std::complex<double> impedance, int pen) {
  // Both numbers straight into the output block, kept only when zchart
  // places the point.
  char* const real = output_.reserve(2 * kShortestDoubleRoom);
  const ShortestPairText text = writeShortestDoublePair(impedance.real(), impedance.imag(), real);
  // Nearly always both numbers read as their rounding to single, which
  // then needs no optional on the way.
  const auto realBits = std::bit_cast<std::uint64_t>(impedance.real());
  const auto imaginaryBits = std::bit_cast<std::uint64_t>(impedance.imag());
  bool placed = false;
  if (readsAsRounded(realBits) && readsAsRounded(imaginaryBits)) {
    placed = data_file::hasReflectionCoefficient(referenceAsRead_, roundedToSingle(realBits),
                                                 roundedToSingle(imaginaryBits));
  } else {
    const auto realAsRead = singleAsRead(impedance.real(), std::string_view(real, text.space));
    const auto imaginaryAsRead = singleAsRead(impedance.imag(), std::string_view(text.space + 1, text.end));
    placed = realAsRead && imaginaryAsRead &&
             data_file::hasReflectionCoefficient(referenceAsRead_, *realAsRead, *imaginaryAsRead);
  }
  if (!placed) return false;
  // The pen's one digit and the line's end fit in the second number's
  // room after its text.
  static_assert(kPenCount <= 9);
  text.end[0] = ' ';
  text.end[1] = static_cast<char>('0' + pen);
  text.end[2] = '\n';
  output_.commit(text.end + 3);
  return true;
}

bool DataFileWriter::writeOpenCircuit(int pen) {
  // A single's shortest double decimal reads back as that single.
  return openCircuitResistance_ && writePoint({*openCircuitResistance_, 0.0}, pen);
}

}  // namespace zchart::touchstone
