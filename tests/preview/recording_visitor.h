/*
 * Stands in for a real drawing output in tests by storing what it is told to draw. Strokes and
 * labels share one list of text events, which keeps their relative order, and strokes also go into
 * a second list as plain coordinates. Neither list is cleared here, so a reused visitor keeps
 * adding to both.
 */
#ifndef ZCHART_TESTS_PREVIEW_RECORDING_VISITOR_H
#define ZCHART_TESTS_PREVIEW_RECORDING_VISITOR_H

#include <string>
#include <string_view>
#include <vector>

#include "io/byte_streams.h"
#include "preview/drawing.h"
#include "preview/hpgl_reader.h"
#include "preview/svg_writer.h"

namespace zchart::preview {

// Every stroke and label run as one line of text, numbers as SVG writes
// them: "1: 0 0 -> 10 0", "2: label 'Abc' at 1 2 dir 1 0 size 2 2.16".
class RecordingVisitor final : public DrawingVisitor {
 public:
  void line(int pen, Point from, Point to) override {
    events.push_back(std::to_string(pen) + ": " + point(from) + " -> " + point(to));
    // Keeps the points unformatted and without the pen, for checks that need to calculate with
    // coordinates.
    lines.push_back({from, to});
  }
  void label(const LabelRun& run) override {
    // Copies the text into the event, so the record doesn't depend on the run afterwards.
    events.push_back(std::to_string(run.pen) + ": label '" + std::string(run.text) + "' at " +
                     point(run.origin) + " dir " + point(run.direction) + " size " +
                     formatNumber(run.width) + " " + formatNumber(run.height) + " chars " +
                     std::to_string(run.characters));
  }
  static std::string point(Point p) { return formatNumber(p.x) + " " + formatNumber(p.y); }

  struct Line {
    Point from, to;
  };
  std::vector<std::string> events;
  std::vector<Line> lines;
};

}  // namespace zchart::preview

#endif
