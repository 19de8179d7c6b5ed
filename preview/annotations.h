#ifndef ZCHART_PREVIEW_ANNOTATIONS_H
#define ZCHART_PREVIEW_ANNOTATIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "preview/drawing.h"
#include "preview/marker_file.h"

namespace zchart::preview {

// What zchart-svg may draw over and under a plot to read values off a
// Smith chart: zchart's charts, whose outer circle has radius 100 around
// the origin.
struct Annotations {
  std::optional<MarkerFile> markers;  // symbols on top, the table under the drawing
  bool admittanceGrid = false;        // under the marks
  std::vector<double> vswrCircles;    // each above 1, under the marks
  std::vector<double> qArcs;          // each above 0, under the marks
  bool cursor = false;                // the script that reads out the point under the mouse
  std::optional<double> reference;    // Z0 in ohms for the cursor, as given

  bool empty() const {
    return !markers && !admittanceGrid && vswrCircles.empty() && qArcs.empty() && !cursor;
  }
};

// The overlays, as SVG to write before the plot's drawing; empty without.
std::string underlaySvg(const Annotations& annotations);

// The drawing's extent with the markers' symbols and table.
Extent annotatedExtent(const Extent& drawing, const Annotations& annotations);

// The markers' symbols and table, for the end of the drawing, placed by the
// drawing's own extent; empty without markers.
std::string markerSvg(const Extent& drawing, const Annotations& annotations);

// The cursor's readout and its script, for the end of the picture, in the
// drawing's coordinates; empty without a cursor. `reference` is Z0 in
// ohms, or absent for normalised values.
std::string cursorSvg(const Annotations& annotations, std::optional<double> reference);

// The most bytes that markerSvg() and cursorSvg() write, whatever the
// extent and the reference.
std::uint64_t closingAnnotationBytes(const Annotations& annotations);

// Z0 from a legend word such as "Z0=50ohm" (blanks around it allowed).
std::optional<double> referenceOfLegendWord(std::string_view text);

}  // namespace zchart::preview

#endif
