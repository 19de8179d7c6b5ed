#ifndef ZCHART_TOUCHSTONE_DATA_FILE_WRITER_H
#define ZCHART_TOUCHSTONE_DATA_FILE_WRITER_H

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/buffered_output.h"
#include "io/byte_streams.h"
#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

// Writes a zchart data file: the reference impedance, the eight legend
// entries, then one "R X pen" line per point. Numbers are the shortest
// decimals that read back as the same double, so zchart's exact rounding
// to single precision gives the single nearest the computed value. Every
// point written is one zchart places, as zchart reads its numbers.
class DataFileWriter {
 public:
  explicit DataFileWriter(ByteSink& sink) : output_(sink) {}

  // `referenceImpedance` must read as a positive finite single; every word
  // must be a legend word zchart takes.
  void writeHeader(double referenceImpedance, const std::array<std::string, kPenCount>& words);
  // Writes the point in pen `pen` (1 to kPenCount) unless zchart, reading
  // it back, could not place it; false then, with nothing written.
  bool writePoint(std::complex<double> impedance, int pen);
  // An open circuit, as the largest resistance zchart places at the chart's
  // open-circuit point; false, with nothing written, when there is none.
  bool writeOpenCircuit(int pen);
  // That resistance, once the header is written.
  std::optional<float> openCircuitResistance() const { return openCircuitResistance_; }
  // Hands every byte to the sink and closes it; false when any was lost.
  bool close() { return output_.close(); }

 private:
  BufferedOutput output_;
  float referenceAsRead_ = 0.0f;
  std::optional<float> openCircuitResistance_;
};

// The shortest decimal that reads back as `value`, as the writer writes it.
std::string_view shortestDecimal(double value, std::span<char, 32> text);

// The single zchart reads from `text`, the shortest decimal of `value`
// (data_file::valueAsRead of it), mostly without reading the text.
std::optional<float> singleAsRead(double value, std::string_view text);

// Whether zchart reads `referenceImpedance`, as written, as a positive
// finite Z0.
bool isUsableReference(double referenceImpedance);

}  // namespace zchart::touchstone

#endif
