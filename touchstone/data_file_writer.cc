#include "touchstone/data_file_writer.h"

#include <charconv>
#include <cmath>

namespace zchart::touchstone {

void DataFileWriter::writeNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  output_.write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void DataFileWriter::writeHeader(double referenceImpedance,
                                 const std::array<std::string, kPenCount>& words) {
  writeNumber(referenceImpedance);
  output_.write("\n");
  for (int pen = 1; pen <= kPenCount; ++pen) {
    output_.writeInteger(pen);
    output_.write(" ");
    output_.write(words[static_cast<std::size_t>(pen - 1)]);
    output_.write("\n");
  }
}

void DataFileWriter::writePoint(std::complex<double> impedance, int pen) {
  writeNumber(impedance.real());
  output_.write(" ");
  writeNumber(impedance.imag());
  output_.write(" ");
  output_.writeInteger(pen);
  output_.write("\n");
}

bool isPlottable(double referenceImpedance, std::complex<double> impedance) {
  const auto reference = static_cast<float>(referenceImpedance);
  const auto resistance = static_cast<float>(impedance.real());
  const auto reactance = static_cast<float>(impedance.imag());
  if (!std::isfinite(resistance) || !std::isfinite(reactance) || !std::isfinite(reference) ||
      reference == 0.0f) {
    return false;
  }
  const float r = resistance / reference;
  const float x = reactance / reference;
  return std::isfinite(r) && std::isfinite(x) && !(r == -1.0f && x == 0.0f);
}

}  // namespace zchart::touchstone
