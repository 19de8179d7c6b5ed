#ifndef ZCHART_TOUCHSTONE_MARKER_TABLE_H
#define ZCHART_TOUCHSTONE_MARKER_TABLE_H

#include <complex>
#include <string>
#include <vector>

#include "touchstone/marker_sampler.h"

namespace zchart::touchstone {

// What a marker reads on one trace, against the chart's Z0.
struct MarkerReadout {
  int marker = 1;     // M1, M2, ...
  std::string trace;  // the trace's legend word
  int pen = 2;
  double frequencyHz = 0.0;
  std::complex<double> impedance;   // ohms; infinite at an open circuit
  std::complex<double> reflection;  // against Z0
  double magnitude = 0.0;
  double angleDegrees = 0.0;
  double vswr = 0.0;          // infinite where |G| >= 1
  double returnLossDb = 0.0;  // infinite at a perfect match
  // The series equivalent at the marker's frequency: R with an inductance
  // (X > 0) or a capacitance (X < 0), in henries and farads; 0 for none.
  double seriesInductance = 0.0;
  double seriesCapacitance = 0.0;
};

// The readout of a sample, against `chartReference` ohms.
MarkerReadout readoutOf(const MarkerSample& sample, double chartReference);

// The table for a person at a terminal: a line naming Z0, then aligned
// columns, values to six significant digits.
std::string markerTableText(const std::vector<MarkerReadout>& rows, double chartReference);

// The marker file that zchart-svg reads: a first line naming Z0, a line of
// column names with their units, then one line of blank-separated columns
// a marker and trace, aligned, each number the shortest decimal that reads
// back as the same double.
std::string markerTableFile(const std::vector<MarkerReadout>& rows, double chartReference);

// The first line and the column names of the marker file.
inline constexpr std::string_view kMarkerFileFirstWords = "# zchart markers against Z0 =";
inline constexpr std::string_view kMarkerFileColumns =
    "marker trace pen frequency/Hz R/ohm X/ohm |G| angle/deg VSWR RL/dB Ls/H Cs/F re(G) im(G)";

}  // namespace zchart::touchstone

#endif
