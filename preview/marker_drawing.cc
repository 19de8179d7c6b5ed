// Markers on top of the drawing, each at its exact reflection coefficient,
// and their table under it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "preview/annotations.h"
#include "io/readout_text.h"
#include "preview/svg_writer.h"
#include "preview/xml_text.h"

namespace zchart::preview {

namespace {

constexpr double kRadius = 100;  // plot units of |G| = 1
// A marker is a triangle pointing down at its place, its number above:
// no mark of zchart's (an outlined square) looks like it.
constexpr double kSymbolHalfWidth = 1.8;
// From the tip at the marker's place up to the flat top edge.
constexpr double kSymbolHeight = 4;
constexpr double kNumberCapHeight = 2.4;
constexpr double kNumberGap = 0.6;
// The table: monospace lines under the drawing, in cells as the legend's
// or narrower.
constexpr double kTableGap = 4;
// Heights are of capital letters; kEmPerCapHeight turns them into font sizes, 2.16 / 0.7 being
// about 3.09.
constexpr double kTableCapHeight = 2.16;
constexpr double kTableCellWidth = 2.5;
constexpr double kTableLineStep = 3.9;
constexpr double kEmPerCapHeight = 1 / 0.7;
constexpr std::string_view kOutline = "#ffffff";

std::string number(double value) { return formatNumber(value); }




std::string markerName(const MarkerRow& row) { return joined({"M", std::to_string(row.number)}); }

// An infinite or NaN part makes the whole impedance "open". The sign is written apart from the
// size: a reactance of -25 gives " - j" and then the text of 25. signbit also sees the sign of a
// negative zero.
std::string impedanceText(const MarkerRow& row) {
  if (!std::isfinite(row.resistance) || !std::isfinite(row.reactance)) return "open";
  return joined({roundedText(row.resistance, 4), std::signbit(row.reactance) ? " - j" : " + j",
                 roundedText(std::fabs(row.reactance), 4)});
}


// The cells of a row, as XML text.
std::vector<std::string> cellsOf(const MarkerRow& row) {
  // The order must match the headings in tableLines, and there may be no more cells than headings,
  // because the column widths are indexed by cell. The trace is the one cell taken as text from
  // the marker file, so it is escaped.
  return {markerName(row),
          xmlTextOf(row.trace),
          frequencyText(row.frequencyHz),
          impedanceText(row),
          roundedText(row.magnitude, 4),
          joined({roundedText(row.angleDegrees, 4), "\u00b0"}),
          roundedText(row.vswr, 4),
          roundedText(row.returnLossDb, 4),
          seriesEquivalentText(row.seriesInductance, row.seriesCapacitance)};
}

// Counts the characters a reader sees, not bytes: UTF-8 continuation bytes are passed over and an
// entity counts once, at its semicolon. "a&amp;b" gives 3. The text must be escaped already, as a
// bare ampersand would stop the count until the next semicolon.
std::size_t charactersOf(const std::string& xmlText) {
  std::size_t characters = 0;
  bool inEntity = false;
  for (const char byte : xmlText) {
    if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) continue;
    if (byte == '&') inEntity = true;
    if (!inEntity) ++characters;
    if (byte == ';' && inEntity) {
      inEntity = false;
      ++characters;
    }
  }
  return characters;
}

// One line of the table; its character count is set once the padding is in place.
struct TableLine {
  std::string text;  // XML text, padded
  std::size_t characters = 0;
  int pen = 1;
};

// The cells' width: the legend's, or narrower so that the table is no wider
// than the drawing.
double cellWidthFor(const std::vector<TableLine>& lines, const Extent& drawing) {
  // Starting at 1 keeps the division below from dividing by zero.
  std::size_t widest = 1;
  for (const TableLine& line : lines) widest = std::max(widest, line.characters);
  const double drawingWidth = drawing.empty ? 0 : drawing.maxX - drawing.minX;
  const double fitting = drawingWidth / static_cast<double>(widest);
  // A drawing 100 wide with a longest line of 50 characters gives cells of 2; one 200 wide would
  // allow 4 and gets 2.5. An empty drawing or one of no width gives 0 and falls back to the full
  // cell.
  return fitting > 0 ? std::min(kTableCellWidth, fitting) : kTableCellWidth;
}

// Yields the reference line, the headings and then a line for each row, so there are at least two
// lines even without rows. Columns are padded with spaces to their widest cell.
std::vector<TableLine> tableLines(const MarkerFile& file) {
  std::vector<std::vector<std::string>> cells{
      {"", "trace", "frequency", "R + jX/ohm", "|\u0393|", "angle", "VSWR", "RL/dB", "series"}};
  for (const MarkerRow& row : file.rows) cells.push_back(cellsOf(row));
  std::vector<std::size_t> widths(cells.front().size(), 0);
  for (const auto& line : cells) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], charactersOf(line[i]));
  }
  std::vector<TableLine> lines;
  // The count of 0 is a placeholder that the last loop replaces. This line stands outside the
  // columns and does not widen them.
  lines.push_back({joined({"markers against Z0 = ", roundedText(file.chartReference, 9), " ohm"}), 0, 1});
  for (std::size_t k = 0; k < cells.size(); ++k) {
    TableLine line;
    // cells[0] holds the headings, so cells[k] belongs to rows[k - 1].
    line.pen = k == 0 ? 1 : file.rows[k - 1].pen;
    for (std::size_t i = 0; i < cells[k].size(); ++i) {
      line.text += cells[k][i];
      // Two spaces separate columns: a cell of 5 characters in a column of 9 gets 6. The last cell
      // gets no padding.
      if (i + 1 < cells[k].size()) line.text.append(widths[i] - charactersOf(cells[k][i]) + 2, ' ');
    }
    while (line.text.ends_with(' ')) line.text.pop_back();
    lines.push_back(std::move(line));
  }
  for (TableLine& line : lines) line.characters = charactersOf(line.text);
  return lines;
}

// Where the table's first line stands: below the drawing, at its left.
Point tableOrigin(const Extent& drawing) { return {drawing.minX, drawing.minY - kTableGap}; }

double tableWidth(const std::vector<TableLine>& lines, double cellWidth) {
  std::size_t widest = 0;
  for (const TableLine& line : lines) widest = std::max(widest, line.characters);
  return cellWidth * static_cast<double>(widest);
}

// Cap height of the first line, a step for each further one and a margin under the last baseline.
// Four lines take 2.16 + 11.7 + 0.648 = 14.508. Needs at least one line, as size() - 1 would wrap
// around.
double tableDepth(const std::vector<TableLine>& lines) {
  return kTableCapHeight + kTableLineStep * static_cast<double>(lines.size() - 1) + 0.3 * kTableCapHeight;
}

std::string tooltip(const MarkerRow& row) {
  return joined({markerName(row), " ", xmlTextOf(row.trace), " at ", frequencyText(row.frequencyHz), ": ",
                 impedanceText(row), " ohm, |\u0393| ", roundedText(row.magnitude, 4), " \u2220 ",
                 roundedText(row.angleDegrees, 4), "\u00b0, VSWR ", roundedText(row.vswr, 4), ", RL ",
                 roundedText(row.returnLossDb, 4), " dB, series ",
                 seriesEquivalentText(row.seriesInductance, row.seriesCapacitance)});
}

// Plot y points up and SVG y down, so each y is negated. A reflection of 0.5 + 0.2j puts the tip
// at 50 -20 and the number's baseline at -24.6. The outline is painted before the fill, so it does
// not eat into the digits.
std::string symbol(const MarkerRow& row) {
  const double x = kRadius * row.reflectionReal;
  const double y = kRadius * row.reflectionImaginary;
  const std::string colour(SvgWriter::penColour(row.pen));
  return joined({"<g class=\"marker\" fill=\"", colour, "\"><title>", tooltip(row), "</title><path d=\"M", number(x),
                 " ", number(-y), "l", number(-kSymbolHalfWidth), " ", number(-kSymbolHeight), "h",
                 number(2 * kSymbolHalfWidth), "z\" stroke=\"", kOutline, "\" stroke-width=\"0.3\"/><text x=\"",
                 number(x), "\" y=\"", number(-(y + kSymbolHeight + kNumberGap)), "\" font-size=\"",
                 number(kNumberCapHeight * kEmPerCapHeight), "\" text-anchor=\"middle\" stroke=\"", kOutline,
                 "\" stroke-width=\"0.5\" paint-order=\"stroke\">", std::to_string(row.number), "</text></g>\n"});
}

}  // namespace

// Grows the drawing's extent to hold what markerSvg will draw. Both must be given the same
// drawing, or the table lands outside the space reserved for it.
Extent annotatedExtent(const Extent& drawing, const Annotations& annotations) {
  if (!annotations.markers) return drawing;
  Extent extent = drawing;
  for (const MarkerRow& row : annotations.markers->rows) {
    const double x = kRadius * row.reflectionReal;
    const double y = kRadius * row.reflectionImaginary;
    // Two opposite corners cover a marker: the tip's level at the left, the top of the number at
    // the right.
    extent.add(Point{x - kSymbolHalfWidth, y});
    extent.add(Point{x + kSymbolHalfWidth, y + kSymbolHeight + kNumberGap + kNumberCapHeight});
  }
  const auto lines = tableLines(*annotations.markers);
  // Taken from the drawing, not from the extent the markers have just enlarged, to agree with
  // markerSvg.
  const Point origin = tableOrigin(drawing);
  extent.add(origin);
  extent.add(Point{origin.x + tableWidth(lines, cellWidthFor(lines, drawing)), origin.y - tableDepth(lines)});
  // A height of 0 means no label has been recorded, so it must not win as the smallest.
  if (extent.smallestLabelHeight == 0 || kTableCapHeight < extent.smallestLabelHeight) {
    extent.smallestLabelHeight = kTableCapHeight;
  }
  return extent;
}

std::string markerSvg(const Extent& drawing, const Annotations& annotations) {
  if (!annotations.markers) return {};
  const MarkerFile& file = *annotations.markers;
  const Point origin = tableOrigin(drawing);
  // The group moves the origin to the table's top left; inside it y grows downwards and the
  // baselines are positive.
  std::string svg = joined({"<g class=\"marker-table\" transform=\"translate(", number(origin.x), " ",
                            number(-origin.y), ")\" font-size=\"", number(kTableCapHeight * kEmPerCapHeight), "\">\n"});
  const auto lines = tableLines(file);
  const double cellWidth = cellWidthFor(lines, drawing);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double baseline = kTableCapHeight + kTableLineStep * static_cast<double>(k);
    // textLength stretches or squeezes each line to its cells, so columns line up whatever the
    // width of the viewer's font. Without xml:space the padding would collapse.
    svg += joined({"<text xml:space=\"preserve\" x=\"0\" y=\"", number(baseline), "\" textLength=\"",
                   number(cellWidth * static_cast<double>(lines[k].characters)),
                   "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"", SvgWriter::penColour(lines[k].pen), "\">",
                   lines[k].text, "</text>\n"});
  }
  svg += "</g>\n<g class=\"markers\">\n";
  // Written after the table, so symbols paint over it, and later rows over earlier ones.
  for (const MarkerRow& row : file.rows) svg += symbol(row);
  return svg + "</g>\n";
}

}  // namespace zchart::preview
