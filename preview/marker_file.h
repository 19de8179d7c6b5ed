#ifndef ZCHART_PREVIEW_MARKER_FILE_H
#define ZCHART_PREVIEW_MARKER_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zchart::preview {

// One row of a marker file: a marker on a trace, as zchart-touchstone
// computed it against the chart's Z0.
struct MarkerRow {
  int number = 1;     // M1 is 1
  std::string trace;  // the trace's legend word, bytes as given
  int pen = 2;
  double frequencyHz = 0;
  double resistance = 0;  // ohms; infinite at an open circuit
  double reactance = 0;
  double magnitude = 0;
  double angleDegrees = 0;
  double vswr = 0;
  double returnLossDb = 0;
  double seriesInductance = 0;   // henries, 0 for none
  double seriesCapacitance = 0;  // farads, 0 for none
  double reflectionReal = 0;
  double reflectionImaginary = 0;
};

struct MarkerFile {
  double chartReference = 0;  // Z0 in ohms
  std::vector<MarkerRow> rows;
};

// Why a marker file cannot be read: the line (from 1) and what was wrong.
struct MarkerFileError {
  std::uint64_t line = 0;
  std::string message;
};

// A marker file reads at most this many bytes and rows: eight markers on
// seven traces.
inline constexpr std::size_t kMaxMarkerFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxMarkerRows = 8 * 7;
// The reflection coefficient's parts are refused beyond this, far outside
// any chart.
inline constexpr double kLargestMarkerReflection = 100;

// The file zchart-touchstone --markers writes: the line
// "# zchart markers against Z0 = 50 ohm", the column names
// "marker trace pen frequency/Hz R/ohm X/ohm |G| angle/deg VSWR RL/dB Ls/H Cs/F re(G) im(G)",
// then one row of those columns for each marker and trace, separated by
// blanks or tabs. Lines end in LF or CR LF; blank lines and lines that
// start with '#' after the first are skipped.
std::variant<MarkerFile, MarkerFileError> parseMarkerFile(std::string_view text);

// Reads and parses the file at `path`; line 0 in the error when it cannot
// be opened or read, or is larger than kMaxMarkerFileBytes.
std::variant<MarkerFile, MarkerFileError> readMarkerFile(const std::string& path);

}  // namespace zchart::preview

#endif
