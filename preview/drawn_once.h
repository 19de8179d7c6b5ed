#ifndef ZCHART_PREVIEW_DRAWN_ONCE_H
#define ZCHART_PREVIEW_DRAWN_ONCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/drawing.h"

namespace zchart::preview {

// Passes a drawing on with each stroke drawn once, at its last drawing.
//
// A stroke drawn again over the very same line (either way round, by any
// pen) covers every pixel of its earlier drawings, and whatever was drawn
// in between only where the later drawing paints again: leaving the
// earlier drawings out keeps the picture, up to anti-aliasing (an edge
// painted once is lighter than one painted a hundred times).
//
// Strokes wait in a table of a fixed number of places, in the order of
// their last drawing; one drawn again moves to the end, with its new pen.
// When the table is full, the stroke drawn longest ago goes on, so strokes
// always go on in the order of the drawings they stand for, and a stroke
// drawn again after that is drawn again: memory stays bounded, and beyond
// the table's reach the drawing is plain. A label sends every waiting
// stroke on first, so that it lies over what was drawn before it.
class DrawnOnce final : public DrawingVisitor {
 public:
  static constexpr std::size_t kDefaultPlaces = std::size_t{1} << 17;

  // `places` is rounded up to a power of two.
  explicit DrawnOnce(DrawingVisitor& next, std::size_t places = kDefaultPlaces);
  DrawnOnce(const DrawnOnce&) = delete;
  DrawnOnce& operator=(const DrawnOnce&) = delete;

  void line(int pen, Point from, Point to) override;
  void label(const LabelRun& run) override;
  bool wantsMore() const override { return next_.wantsMore(); }

  // Sends every waiting stroke on, the one drawn longest ago first.
  void flush();

 private:
  // The low 30 bits of a link are a stroke's index, or kNone.
  static constexpr std::uint32_t kNone = 0x3FFFFFFF;
  static constexpr std::uint32_t kFlag = 0x80000000;

  // A line's ends in the order that names it (either way round is one line).
  struct Line {
    Point a;
    Point b;
  };

  // 28 bytes, so that a full table stays small: the ends as floats where
  // each coordinate is one exactly (as in every plot of whole plot units),
  // else in wideEnds_ at the stroke's index.
  struct Stroke {
    float ends[4];
    std::int32_t pen;
    std::uint32_t older;  // the order of last drawings; kFlag: drawn from b to a
    std::uint32_t newer;  // kFlag: the ends are in wideEnds_
  };

  static std::uint32_t link(std::uint32_t field) { return field & ~kFlag; }
  static void setLink(std::uint32_t& field, std::uint32_t index) { field = (field & kFlag) | index; }

  std::uint32_t slotOf(const Line& line) const;
  Line lineOf(std::uint32_t index) const;
  void store(std::uint32_t index, const Line& line, bool reversed, int pen);
  // The stroke over `line`, or kNone; `slot` is where it is or would go.
  std::uint32_t find(const Line& line, std::uint32_t& slot) const;
  void unlink(std::uint32_t index);
  void append(std::uint32_t index);
  void evictOldest();
  void removeFromIndex(std::uint32_t slot);

  DrawingVisitor& next_;
  std::size_t places_;
  std::vector<Stroke> strokes_;
  std::vector<std::array<double, 4>> wideEnds_;  // grown only as wide strokes come
  // Open addressing with linear probing: a stroke's index + 1, 0 when free.
  std::vector<std::uint32_t> index_;
  std::uint32_t indexMask_;
  std::uint32_t freeList_ = kNone;  // strokes sent on, linked through `newer`
  std::uint32_t oldest_ = kNone;
  std::uint32_t newest_ = kNone;
};

}  // namespace zchart::preview

#endif
