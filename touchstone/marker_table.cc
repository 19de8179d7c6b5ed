#include "touchstone/marker_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <string_view>

namespace zchart::touchstone {

namespace {

// The parts one after another. Appending keeps g++ 12 from misreading
// "literal" + std::string as an overlapping copy (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

bool isFinite(std::complex<double> value) { return std::isfinite(value.real()) && std::isfinite(value.imag()); }

// The shortest decimal that reads back as `value`; "inf" or "-inf" beyond.
std::string exact(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string rounded(double value, int digits = 6) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value == 0.0 ? 0.0 : value);
  return text;
}

// 2.45 GHz, 100 MHz, 50 Hz: the value in the largest unit it reaches, to
// nine significant digits.
std::string frequencyText(double hertz) {
  static constexpr std::pair<double, std::string_view> kUnits[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}};
  for (const auto& [scale, unit] : kUnits) {
    if (hertz >= scale) return joined({rounded(hertz / scale, 9), " ", unit});
  }
  return joined({rounded(hertz, 9), " Hz"});
}

// 12.3 nH, 4.7 pF: an SI prefix that leaves 1 to 999 before the point.
std::string withPrefix(double value, std::string_view unit) {
  static constexpr std::pair<double, std::string_view> kPrefixes[] = {
      {1, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
  for (const auto& [scale, prefix] : kPrefixes) {
    if (value >= scale) return joined({rounded(value / scale, 4), " ", prefix, unit});
  }
  return joined({rounded(value, 4), " ", unit});
}

std::string seriesText(const MarkerReadout& row) {
  if (row.seriesInductance > 0) return joined({"L ", withPrefix(row.seriesInductance, "H")});
  if (row.seriesCapacitance > 0) return joined({"C ", withPrefix(row.seriesCapacitance, "F")});
  return "-";
}

// Columns padded to their widest entry, two blanks apart, the last
// unpadded.
std::string aligned(const std::vector<std::vector<std::string>>& lines) {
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
  MarkerReadout readout;
  readout.frequencyHz = sample.frequencyHz;
  const std::complex<double> one(1.0, 0.0);
  if (sample.reflection == one) {
    readout.impedance = {INFINITY, INFINITY};
    readout.reflection = one;
  } else {
    readout.impedance = sample.reference * (one + sample.reflection) / (one - sample.reflection);
    // Against the port's own reference the coefficient is the file's.
    readout.reflection = sample.reference == std::complex<double>(chartReference, 0.0)
                             ? sample.reflection
                             : (readout.impedance - chartReference) / (readout.impedance + chartReference);
    if (!isFinite(readout.impedance)) readout.reflection = one;
  }
  readout.magnitude = std::abs(readout.reflection);
  readout.angleDegrees = std::arg(readout.reflection) * (180 / std::numbers::pi);
  readout.vswr = readout.magnitude < 1.0 ? (1.0 + readout.magnitude) / (1.0 - readout.magnitude) : INFINITY;
  readout.returnLossDb = -20.0 * std::log10(readout.magnitude);
  const double reactance = readout.impedance.imag();
  const double omega = 2 * std::numbers::pi * sample.frequencyHz;
  if (omega > 0 && std::isfinite(reactance) && reactance > 0) readout.seriesInductance = reactance / omega;
  if (omega > 0 && std::isfinite(reactance) && reactance < 0) readout.seriesCapacitance = -1.0 / (omega * reactance);
  return readout;
}

std::string markerTableText(const std::vector<MarkerReadout>& rows, double chartReference) {
  std::vector<std::vector<std::string>> lines{
      {"marker", "trace", "frequency", "R/ohm", "X/ohm", "|G|", "angle/deg", "VSWR", "RL/dB", "series"}};
  for (const MarkerReadout& row : rows) {
    lines.push_back({joined({"M", std::to_string(row.marker)}), row.trace, frequencyText(row.frequencyHz),
                     rounded(row.impedance.real()), rounded(row.impedance.imag()), rounded(row.magnitude, 4),
                     rounded(row.angleDegrees, 4), rounded(row.vswr, 4), rounded(row.returnLossDb, 4),
                     seriesText(row)});
  }
  return joined({"markers against Z0 = ", rounded(chartReference, 9), " ohm\n", aligned(lines)});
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
    lines.push_back({joined({"M", std::to_string(row.marker)}), row.trace, std::to_string(row.pen), exact(row.frequencyHz),
                     exact(row.impedance.real()), exact(row.impedance.imag()), exact(row.magnitude),
                     exact(row.angleDegrees), exact(row.vswr), exact(row.returnLossDb),
                     orNone(row.seriesInductance), orNone(row.seriesCapacitance), exact(row.reflection.real()),
                     exact(row.reflection.imag())});
  }
  return joined({kMarkerFileFirstWords, " ", exact(chartReference), " ohm\n", aligned(lines)});
}

}  // namespace zchart::touchstone
