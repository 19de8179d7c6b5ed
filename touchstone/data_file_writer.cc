#include "touchstone/data_file_writer.h"

#include <charconv>
#include <cmath>

#include "plot/data_file_contract.h"

namespace zchart::touchstone {

std::string_view shortestDecimal(double value, std::span<char, 32> text) {
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string_view(text.data(), static_cast<std::size_t>(end - text.data()));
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
  char realText[32];
  char imaginaryText[32];
  const std::string_view real = shortestDecimal(impedance.real(), realText);
  const std::string_view imaginary = shortestDecimal(impedance.imag(), imaginaryText);
  const auto realAsRead = data_file::valueAsRead(real);
  const auto imaginaryAsRead = data_file::valueAsRead(imaginary);
  if (!realAsRead || !imaginaryAsRead ||
      !data_file::hasReflectionCoefficient(referenceAsRead_, *realAsRead, *imaginaryAsRead)) {
    return false;
  }
  output_.write(real);
  output_.write(" ");
  output_.write(imaginary);
  output_.write(" ");
  output_.writeInteger(pen);
  output_.write("\n");
  return true;
}

bool DataFileWriter::writeOpenCircuit(int pen) {
  // A single's shortest double decimal reads back as that single.
  return openCircuitResistance_ && writePoint({*openCircuitResistance_, 0.0}, pen);
}

}  // namespace zchart::touchstone
