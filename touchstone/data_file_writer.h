#ifndef ZCHART_TOUCHSTONE_DATA_FILE_WRITER_H
#define ZCHART_TOUCHSTONE_DATA_FILE_WRITER_H

#include <array>
#include <complex>
#include <string>

#include "io/buffered_output.h"
#include "io/byte_streams.h"
#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

// Writes a zchart data file: the reference impedance, the eight legend
// entries, then one "R X pen" line per point. Numbers are the shortest
// decimals that read back as the same double, so zchart's exact rounding
// to single precision gives the single nearest the computed value.
class DataFileWriter {
 public:
  explicit DataFileWriter(ByteSink& sink) : output_(sink) {}

  void writeHeader(double referenceImpedance, const std::array<std::string, kPenCount>& words);
  void writePoint(std::complex<double> impedance, int pen);
  // Hands every byte to the sink and closes it; false when any was lost.
  bool close() { return output_.close(); }

 private:
  void writeNumber(double value);

  BufferedOutput output_;
};

// Whether zchart can place `impedance` against `referenceImpedance`: both
// parts finite in single precision, and so their ratios, and not −Z0.
bool isPlottable(double referenceImpedance, std::complex<double> impedance);

}  // namespace zchart::touchstone

#endif
