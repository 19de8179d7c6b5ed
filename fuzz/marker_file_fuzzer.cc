// zchart-svg's marker file reader on arbitrary bytes. A refusal names a
// line of the file; a file it takes holds only rows within the documented
// bounds, which zchart-touchstone's writer gives back the same. Drawn on a
// small chart with every overlay and the cursor, the markers make the same
// picture whether the header is patched or the extent measured first, and
// at the smallest size limit allowed the picture still ends whole within
// it, with every marker.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "preview/marker_file.h"
#include "preview/svg_conversion.h"
#include "preview/svg_writer.h"
#include "string_patcher.h"
#include "support/memory_streams.h"
#include "touchstone/marker_table.h"

namespace {

using namespace zchart::preview;

// Aborting makes the fuzzer treat the input as a crash and keep it for replay.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "marker file invariant broken: %s\n", what.c_str());
  std::abort();
}

// The outer circle, pen 1's legend word and one mark.
constexpr std::string_view kPlot = "IN;SP1;SR.02,.03;PU0,0;CI100;PU-100,-110;ER2,2;LB    Z0=50ohm\x03;SP2;PU10,10;ER2,2;";

// The sink and the patcher work on the same string, so the patcher can go back to the header after
// the rest has been written. The plot is fixed, so two results differ only through the settings.
std::string patched(const PictureSettings& settings) {
  std::string svg;
  zchart::MemorySource source(kPlot);
  zchart::MemorySink sink(svg);
  StringPatcher patcher(svg);
  convertPatching(source, sink, patcher, settings);
  return svg;
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t found = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

// Checks the bounds of each row, then sends all rows through the writer and the parser again and
// compares the result with the start.
void checkRows(const MarkerFile& file) {
  // Written as a negated comparison so that a NaN reference fails too; infinity needs the separate
  // check.
  if (file.rows.size() > kMaxMarkerRows || !(file.chartReference > 0) || !std::isfinite(file.chartReference)) {
    fail("too many rows, or no Z0");
  }
  std::vector<zchart::touchstone::MarkerReadout> written;
  for (const MarkerRow& row : file.rows) {
    // The reflection tests are negated for the same reason: a NaN compares false with the limit
    // and is therefore refused.
    if (row.number < 1 || row.number > 8 || row.pen < 1 || row.pen > 8 ||
        !(std::fabs(row.reflectionReal) <= kLargestMarkerReflection) ||
        !(std::fabs(row.reflectionImaginary) <= kLargestMarkerReflection) || !std::isfinite(row.frequencyHz) ||
        row.frequencyHz < 0 || row.trace.empty()) {
      fail("a row out of bounds");
    }
    zchart::touchstone::MarkerReadout readout;
    readout.marker = row.number;
    readout.trace = row.trace;
    readout.pen = row.pen;
    readout.frequencyHz = row.frequencyHz;
    readout.impedance = {row.resistance, row.reactance};
    readout.reflection = {row.reflectionReal, row.reflectionImaginary};
    readout.magnitude = row.magnitude;
    readout.angleDegrees = row.angleDegrees;
    readout.vswr = row.vswr;
    readout.returnLossDb = row.returnLossDb;
    readout.seriesInductance = row.seriesInductance;
    readout.seriesCapacitance = row.seriesCapacitance;
    written.push_back(readout);
  }
  // The chart reference goes along with the rows, since the table is written for one reference.
  const auto again = parseMarkerFile(zchart::touchstone::markerTableFile(written, file.chartReference));
  const auto* reread = std::get_if<MarkerFile>(&again);
  // A null pointer means that the parser refused the table. The sizes must agree before the loop
  // below uses one index for both lists.
  if (!reread || reread->rows.size() != file.rows.size()) fail("the writer's table is not read back");
  for (std::size_t i = 0; i < file.rows.size(); ++i) {
    const MarkerRow& a = file.rows[i];
    const MarkerRow& b = reread->rows[i];
    // The numbers are compared exactly, so the writer has to give enough digits for each double to
    // come back unchanged. A NaN in one of these fields would fail as well, since it differs from
    // itself.
    if (a.trace != b.trace || a.reflectionReal != b.reflectionReal || a.reflectionImaginary != b.reflectionImaginary ||
        a.frequencyHz != b.frequencyHz || a.resistance != b.resistance || a.vswr != b.vswr) {
      fail("a row read back differs");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size > kMaxMarkerFileBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  auto parsed = parseMarkerFile(text);
  if (const auto* error = std::get_if<MarkerFileError>(&parsed)) {
    std::uint64_t lines = 1;
    for (const char byte : text) lines += byte == '\n';
    if (error->line < 1 || error->line > lines || error->message.empty()) fail("a refusal names no line of the file");
    return 0;
  }
  // A reference into the variant, so the rows are checked before they are moved into the settings;
  // from then on they are reached only through the settings.
  MarkerFile& file = std::get<MarkerFile>(parsed);
  checkRows(file);

  PictureSettings settings;
  settings.annotations.markers = std::move(file);
  settings.annotations.admittanceGrid = true;
  settings.annotations.vswrCircles = {2};
  settings.annotations.qArcs = {1};
  settings.annotations.cursor = true;
  const std::string whole = patched(settings);
  ReadReport report;
  // Measuring uses up its source, so the drawing pass below opens the same plot again. The extent
  // comes from the plot alone, as measure isn't given the settings.
  zchart::MemorySource first(kPlot);
  const Extent extent = measure(first, report);
  std::string known;
  {
    zchart::MemorySource second(kPlot);
    zchart::MemorySink sink(known);
    convertKnowing(second, sink, extent, settings);
  }
  if (known != whole) fail("measuring first gives another picture than patching the header");
  const std::size_t rows = settings.annotations.markers->rows.size();
  // Each row must give one marker group, even where rows share a number or a place.
  if (count(whole, "<g class=\"marker\"") != rows) fail("a marker is missing");

  // Computed after the annotations are set, because the smallest limit depends on them. The first
  // picture was made before this line, with maxBytes still at its default.
  settings.maxBytes = SvgWriter::smallestLimitFor(settings.title, settings.annotations);
  const std::string limited = patched(settings);
  // The closing tag shows that the picture was ended properly and not cut off at the limit, and
  // the count that no marker was given up to stay within it.
  if (limited.size() > settings.maxBytes || !limited.ends_with("</svg>\n") ||
      count(limited, "<g class=\"marker\"") != rows) {
    fail("the smallest limit allowed leaves no room for the markers");
  }
  return 0;
}
