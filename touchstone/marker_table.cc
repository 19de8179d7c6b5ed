/*
 * Turns a sampled reflection coefficient into the figures a marker shows, and lays rows of them
 * out as text. readoutOf() goes by way of the impedance: the sample's coefficient and its port
 * reference give ohms, and ohms against the chart's Z0 give the coefficient that magnitude, angle,
 * VSWR and return loss are taken from. The two table writers gather string cells and share
 * aligned() for the padding; one rounds for reading, the other uses exact() so that the doubles
 * survive the trip through text.
 */
#include "touchstone/marker_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

#include "io/readout_text.h"

namespace zchart::touchstone {

namespace {

bool isFinite(std::complex<double> value) { return std::isfinite(value.real()) && std::isfinite(value.imag()); }

// The shortest decimal that reads back as `value`; "inf" or "-inf" beyond.
std::string exact(double value) {
  // std::to_chars() writes no terminating zero, so the string is cut at the returned end. The
  // longest results, such as -2.2250738585072014e-308, take 24 bytes.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}





// Columns padded to their widest entry, two blanks apart, the last
// unpadded.
std::string aligned(const std::vector<std::vector<std::string>>& lines) {
  // The widths need a pass of their own, as the widest entry may be in the last line. Under
  // "marker", "M1" is followed by 6 - 2 + 2 = 6 blanks.
  std::vector<std::size_t> widths;
  for (const auto& line : lines) {
    widths.resize(std::max(widths.size(), line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  std::string text;
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i];
      if (i + 1 < line.size()) text.append(widths[i] - line[i].size() + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

}  // namespace

MarkerReadout readoutOf(const MarkerSample& sample, double chartReference) {
  // The marker number, trace word and pen keep their defaults here; the caller has to set them
  // before a table is written.
  MarkerReadout readout;
  readout.frequencyHz = sample.frequencyHz;
  const std::complex<double> one(1.0, 0.0);
  if (sample.reflection == one) {
    readout.impedance = {INFINITY, INFINITY};
    readout.reflection = one;
  } else {
    // A coefficient of 1/3 against 50 ohm gives 50 * (4/3) / (2/3) = 100 ohm; on a 75 ohm chart
    // that becomes 25 / 175 = 0.143.
    readout.impedance = sample.reference * (one + sample.reflection) / (one - sample.reflection);
    // Against the port's own reference the coefficient is the file's.
    readout.reflection = sample.reference == std::complex<double>(chartReference, 0.0)
                             ? sample.reflection
                             : (readout.impedance - chartReference) / (readout.impedance + chartReference);
    // A coefficient very close to 1 can still overflow the division; infinity over infinity would
    // then leave NaN, so it is treated as an open circuit.
    if (!isFinite(readout.impedance)) readout.reflection = one;
  }
  readout.magnitude = std::abs(readout.reflection);
  readout.angleDegrees = std::arg(readout.reflection) * (180 / std::numbers::pi);
  readout.vswr = readout.magnitude < 1.0 ? (1.0 + readout.magnitude) / (1.0 - readout.magnitude) : INFINITY;
  // A magnitude of 0 gives infinity, and one above 1 a negative return loss.
  readout.returnLossDb = -20.0 * std::log10(readout.magnitude);
  const double reactance = readout.impedance.imag();
  const double omega = 2 * std::numbers::pi * sample.frequencyHz;
  // At 1 GHz, +50 ohm is about 7.96 nH and -50 ohm about 3.18 pF. At 0 Hz or without reactance
  // both fields stay 0.
  if (omega > 0 && std::isfinite(reactance) && reactance > 0) readout.seriesInductance = reactance / omega;
  if (omega > 0 && std::isfinite(reactance) && reactance < 0) readout.seriesCapacitance = -1.0 / (omega * reactance);
  return readout;
}

std::string markerTableText(const std::vector<MarkerReadout>& rows, double chartReference) {
  std::vector<std::vector<std::string>> lines{
      {"marker", "trace", "frequency", "R/ohm", "X/ohm", "|G|", "angle/deg", "VSWR", "RL/dB", "series"}};
  for (const MarkerReadout& row : rows) {
    lines.push_back({joined({"M", std::to_string(row.marker)}), row.trace, frequencyText(row.frequencyHz),
                     roundedText(row.impedance.real(), 6), roundedText(row.impedance.imag(), 6),
                     roundedText(row.magnitude, 4), roundedText(row.angleDegrees, 4), roundedText(row.vswr, 4), roundedText(row.returnLossDb, 4),
                     seriesEquivalentText(row.seriesInductance, row.seriesCapacitance)});
  }
  return joined({"markers against Z0 = ", roundedText(chartReference, 9), " ohm\n", aligned(lines)});
}

std::string markerTableFile(const std::vector<MarkerReadout>& rows, double chartReference) {
  std::vector<std::vector<std::string>> lines;
  {
    std::vector<std::string> names;
    std::string_view columns = kMarkerFileColumns;
    while (!columns.empty()) {
      const auto blank = columns.find(' ');
      names.emplace_back(columns.substr(0, blank));
      columns = blank == std::string_view::npos ? std::string_view() : columns.substr(blank + 1);
    }
    lines.push_back(std::move(names));
  }
  const auto orNone = [](double value) { return value > 0 ? exact(value) : std::string("-"); };
  for (const MarkerReadout& row : rows) {
    // The cells must follow the order of kMarkerFileColumns, and a missing L or C is written as
    // "-" so that the later columns keep their places.
    lines.push_back({joined({"M", std::to_string(row.marker)}), row.trace, std::to_string(row.pen), exact(row.frequencyHz),
                     exact(row.impedance.real()), exact(row.impedance.imag()), exact(row.magnitude),
                     exact(row.angleDegrees), exact(row.vswr), exact(row.returnLossDb),
                     orNone(row.seriesInductance), orNone(row.seriesCapacitance), exact(row.reflection.real()),
                     exact(row.reflection.imag())});
  }
  return joined({kMarkerFileFirstWords, " ", exact(chartReference), " ohm\n", aligned(lines)});
}

}  // namespace zchart::touchstone
