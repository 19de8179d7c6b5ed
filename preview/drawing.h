#ifndef ZCHART_PREVIEW_DRAWING_H
#define ZCHART_PREVIEW_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zchart::preview {

// A place in plot units, y upward as on the plotter.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(Point, Point) = default;
};

// One line of a label's characters (the text between the bytes that move
// the pen), cut into pieces of at most kMaxCharacters so that no label
// needs unbounded memory.
struct LabelRun {
  static constexpr std::size_t kMaxCharacters = 256;

  int pen = 1;
  // Lower left corner of the first character's cell, on the baseline.
  Point origin;
  // Unit vector of the writing direction (DI), counterclockwise from +x.
  Point direction{1, 0};
  // HP-GL character size: the body's width and cap height in plot units;
  // each character takes a cell 1.5 widths wide.
  double width = 0;
  double height = 0;
  // UTF-8, one code point a label byte: U+0020 to U+007E, U+00A0 to
  // U+00FF and the placeholder U+FFFD (label_text.h); not yet escaped.
  std::string_view text;
  std::size_t characters = 0;  // code points in `text`, each one cell

  double advance() const { return 1.5 * width * static_cast<double>(characters); }
};

// What a plot draws, in the order the plotter would draw it. Only strokes
// of a real pen (not pen 0) are reported.
class DrawingVisitor {
 public:
  virtual ~DrawingVisitor() = default;
  // One straight stroke; a dot when `from` == `to`. A stroke whose `from`
  // equals the previous stroke's `to` with the same pen continues it.
  virtual void line(int pen, Point from, Point to) = 0;
  // The strokes from each point to the next, as one line() call each.
  virtual void polyline(int pen, const Point* points, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) line(pen, points[i - 1], points[i]);
  }
  // The outline of an upright rectangle of whole corners, from (x0, y0)
  // to the opposite corner (x1, y1) and back: the strokes of polyline()
  // through (x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0), which it
  // makes by default. The corners differ (equal ones are a dot, a line()),
  // and no coordinate they stand for is -0. Returns wantsMore() after it,
  // so that a reader of many rectangles asks in the same call.
  virtual bool wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const Point a{static_cast<double>(x0), static_cast<double>(y0)};
    const Point c{static_cast<double>(x1), static_cast<double>(y1)};
    const Point corners[] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
    polyline(pen, corners, std::size(corners));
    return wantsMore();
  }
  virtual void label(const LabelRun& run) = 0;
  // False once the visitor takes nothing more, such as a picture at its
  // size limit: the read may stop there. It changes only in the visitor's
  // own calls.
  virtual bool wantsMore() const { return true; }
};

// The smallest upright rectangle around what was drawn, and the height of
// its smallest label.
struct Extent {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  bool empty = true;
  double smallestLabelHeight = 0;  // 0 without labels

  void add(Point point) {
    if (empty) {
      minX = maxX = point.x;
      minY = maxY = point.y;
      empty = false;
      return;
    }
    if (point.x < minX) minX = point.x;
    if (point.x > maxX) maxX = point.x;
    if (point.y < minY) minY = point.y;
    if (point.y > maxY) maxY = point.y;
  }
  // The rectangle that a label run's glyphs may cover, turned with it.
  void add(const LabelRun& run);
  friend bool operator==(const Extent&, const Extent&) = default;
};

// Only measures: the first pass when the extent must be known up front.
class ExtentVisitor final : public DrawingVisitor {
 public:
  void line(int, Point from, Point to) override {
    extent_.add(from);
    extent_.add(to);
  }
  // Its two corners: the others add nothing, and -0 is not among them.
  bool wholeRectangle(int, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override {
    extent_.add(Point{static_cast<double>(x0), static_cast<double>(y0)});
    extent_.add(Point{static_cast<double>(x1), static_cast<double>(y1)});
    return true;
  }
  void label(const LabelRun& run) override { extent_.add(run); }
  const Extent& extent() const { return extent_; }

 private:
  Extent extent_;
};

}  // namespace zchart::preview

#endif
