#include "preview/drawing.h"

namespace zchart::preview {

void Extent::add(const LabelRun& run) {
  if (run.height > 0 && (smallestLabelHeight == 0 || run.height < smallestLabelHeight)) {
    smallestLabelHeight = run.height;
  }
  // Glyphs reach a little below the baseline and a little above the cap
  // height; the cells lie along the direction, the height across it.
  const Point across{-run.direction.y, run.direction.x};
  const auto along = [](Point origin, Point direction, double distance) {
    return Point{origin.x + direction.x * distance, origin.y + direction.y * distance};
  };
  const double below = -0.35 * run.height;
  const double above = 1.05 * run.height;
  const Point end = along(run.origin, run.direction, run.advance());
  for (const Point corner : {run.origin, end}) {
    add(along(corner, across, below));
    add(along(corner, across, above));
  }
}

}  // namespace zchart::preview
