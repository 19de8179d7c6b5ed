#ifndef ZCHART_PREVIEW_DRAWN_ONCE_H
#define ZCHART_PREVIEW_DRAWN_ONCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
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
//
// In a large table, lines of whole ends wait in a short queue, as their
// keys alone, while their slots and then their strokes are fetched ahead,
// and only while none of them can send a stroke on: what goes on, and
// when, is as if each were taken at once.
//
// An upright rectangle of whole corners, as a mark is drawn again and
// again, is kept as one drawing of its four sides: drawn again, it is
// found by its corners and moved to the end of the order at once, taking
// back only the sides that other drawings took since. Only while the table
// has room for four more lines, so that no stroke can go on: before one
// does, the rectangles become the drawings of their sides.
// In a large table, rectangles wait in a short queue while their slots are
// fetched ahead, and only while the table has room for all of their sides
// and the lines waiting, so that none of them can send a stroke on.
class DrawnOnce final : public DrawingVisitor {
 public:
  static constexpr std::size_t kDefaultPlaces = std::size_t{1} << 17;
  // The order holds twice as many drawings as places and one more, each
  // place of which a stroke's 25-bit field must hold.
  static constexpr std::size_t kMostPlaces = std::size_t{1} << 23;

  // `places` is rounded up to a power of two, at most 2^23.
  explicit DrawnOnce(DrawingVisitor& next, std::size_t places = kDefaultPlaces);
  DrawnOnce(const DrawnOnce&) = delete;
  DrawnOnce& operator=(const DrawnOnce&) = delete;

  void line(int pen, Point from, Point to) override;
  // The same strokes, each taken where it stands, without a call.
  void polyline(int pen, const Point* points, std::size_t count) override;
  // Within 16 bits, its four strokes' keys straight from the corners.
  bool wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
  void label(const LabelRun& run) override;
  // As `next` answered after the last call it had from here.
  bool wantsMore() const override { return nextWantsMore_; }

  // Sends every waiting stroke on, the one drawn longest ago first.
  void flush();

 private:
  // How a stroke's ends are kept: as four 16-bit integers in its key (every
  // whole plot unit of zchart's plots), as floats in sideEnds_ (-0 kept as
  // 0 with a flag, so that ends compare as bits) or as doubles, the first
  // in the key and the others in sideEnds_. A side's ends are whole, and
  // it is drawn only by rectangles since its last drawing of its own, if
  // any; its pen field is 0 until marked drawn last.
  enum Kind : std::uint32_t { kWhole = 0, kSide = 1, kFloat = 2, kWide = 3 };
  // A stroke's `drawing` holds the place of its last drawing in drawings_
  // in the low bits, and these fields; a side's drawings are those of its
  // rectangles, and a later drawing of its own.
  static constexpr std::uint32_t kReversed = 1u << 31;  // drawn from b to a
  static constexpr int kKindShift = 29;                 // 2 bits
  static constexpr std::uint32_t kOtherEnds = 2u << kKindShift;  // neither whole nor a side
  static constexpr int kNegativeZeroShift = 25;         // 4 bits: which ends' coordinates are -0
  static constexpr std::uint32_t kDrawingMask = (1u << kNegativeZeroShift) - 1;
  static_assert(2 * kMostPlaces <= kDrawingMask, "the last place in the order fits a stroke's field");
  static constexpr int kSidesShift = 25;
  static constexpr std::uint32_t kSidesDrawnLast = 0xFu << kSidesShift;
  static constexpr std::uint32_t kRectangleTaken = 1u << 29;  // in a slot of rectangles_, never 0
  // Marks a rectangle's drawing in drawings_.
  static constexpr std::uint32_t kRectangleDrawing = 1u << 31;

  // A line's ends in the order that names it (either way round is one line).
  struct Line {
    Point a;
    Point b;
  };

  // 16 bytes, so that a full table stays small and a lookup touches one
  // cache line.
  struct Stroke {
    // The ends as whole numbers; the hash of floats kept aside; or the
    // first coordinate of doubles, the others kept aside.
    std::uint64_t key;
    std::int32_t pen;
    std::uint32_t drawing;
  };
  // The form a line of other than whole ends is looked up in.
  struct Key {
    std::uint64_t key;
    std::uint64_t hash;
    Kind kind;
    std::uint32_t negativeZeros;
    std::uint64_t floatEnds[2];
  };

  // A line of whole ends on its way into the table: its key, its pen and
  // flags as a stroke keeps them, and its home slot (a line of other ends
  // is taken at once).
  struct Arriving {
    std::uint64_t key;
    std::int32_t pen;
    std::uint32_t flags;
    std::uint32_t home;
  };
  // Corners (x0, y0) and (x1, y1), 16 bits each, its last drawing's pen
  // and place in drawings_ (and, once marked, which sides are drawn last
  // there, side i as bit kSidesShift + i). Its sides go from (x0, y0) to
  // (x1, y0), to (x1, y1), to (x0, y1) and back.
  struct Rectangle {
    std::uint64_t corners;
    std::int32_t pen;
    std::uint32_t drawing;
  };

  static constexpr std::size_t kBatch = 32;  // a power of two
  static constexpr std::uint32_t kBucket = 64 / sizeof(Rectangle);
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;
  static constexpr std::size_t kRectanglesAhead = 8;
  static constexpr std::size_t kRectangleQueue = 16;  // a power of two, more than kRectanglesAhead
  static constexpr std::size_t kStrokeAhead = 10;
  static constexpr std::size_t kTakenAhead = 20;

  // A point as half of a whole key.
  struct WholePoint {
    std::uint32_t packed;
    std::uint32_t negativeZeros;  // 2 bits
    bool whole;
  };

  static WholePoint wholePointOf(Point point);
  static Key keyOfParts(const Line& line);
  static Kind kindOf(const Stroke& stroke) { return static_cast<Kind>(stroke.drawing >> kKindShift & 3); }
  static std::uint64_t hashOfWhole(std::uint64_t key);
  std::uint64_t hashOf(std::uint32_t index) const;
  inline void takeLine(int pen, Point from, Point to);  // defined in drawn_once.cc, its only user
  void take(const Line& line, const Key& key, int pen, bool reversed);
  // A line of whole ends, its flags those of Stroke::drawing.
  inline void takeWhole(std::uint64_t key, int pen, std::uint32_t flags, std::uint32_t home);  // in drawn_once.cc
  // A line of whole ends on its way, taken at once or queued.
  inline void arriveWhole(std::uint64_t key, int pen, std::uint32_t flags);  // in drawn_once.cc
  // A rectangle's four lines of whole ends on their way, in order.
  inline void arriveFour(int pen, const std::array<std::uint64_t, 4>& keys,
                         const std::array<std::uint32_t, 4>& flags);  // in drawn_once.cc
  inline void takeWholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                 std::int32_t y1);  // in drawn_once.cc, with both its users
  // As takeWholeRectangle(), for one other than the last.
  inline void takeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                            std::int32_t y1);  // in drawn_once.cc, with both its users
  // As wholeRectangle(), for one other than the last; says whether `next`
  // wants more.
  bool takeOtherRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  // A rectangle out of the queue, or one taken at once; its corners as in
  // Rectangle and its home slot.
  inline void placeRectangle(std::uint64_t corners, int pen, std::uint32_t home);  // in drawn_once.cc
  // The rectangles waiting, in order.
  void takeQueuedRectangles();
  // The same, for one not known to the table or with lines waiting; its
  // corners as in Rectangle.
  void takeNewRectangle(std::uint64_t corners, int pen);
  inline void drawAgain(std::uint32_t rectangle, int pen);  // in drawn_once.cc
  void takeBatch();
  void newRectangle(std::uint64_t corners, std::uint32_t slot, int pen, std::int32_t x0, std::int32_t y0,
                    std::int32_t x1, std::int32_t y1);
  // The stroke's last drawing of its own is no longer its: a new one follows.
  inline void leaveDrawing(const Stroke& stroke);  // in drawn_once.cc
  void markSidesDrawnLast();
  // The sides of the rectangle that are drawn last at its last drawing, once
  // marked.
  void sendOnSides(std::uint32_t rectangle);
  // The rectangles' drawings become those of their sides, in order.
  void drawRectanglesAsSides();
  void forgetRectangles();
  // The high bits of the hash scaled to the index.
  std::uint32_t homeOf(std::uint64_t hash) const {
    return static_cast<std::uint32_t>((hash >> 32) * indexSize_ >> 32);
  }
  std::uint32_t nextSlot(std::uint32_t slot) const { return slot + 1 == indexSize_ ? 0 : slot + 1; }
  // Slots from `from` on to `to`, cyclically.
  std::uint32_t distance(std::uint32_t from, std::uint32_t to) const {
    return to >= from ? to - from : to + indexSize_ - from;
  }
  std::uint32_t slotOfStroke(std::uint32_t index) const;
  // The first slot of the rectangle's bucket: a cache line of slots,
  // compared all at once; probes go on slot by slot past it.
  std::uint32_t rectangleHomeOf(std::uint64_t corners) const {
    return static_cast<std::uint32_t>((corners * 0x9E3779B97F4A7C15ull >> 32) * (rectangleIndexSize_ / kBucket) >> 32) *
           kBucket;
  }
  // The slot of the rectangle known by these corners, or kNoSlot.
  inline std::uint32_t rectangleSlotOf(std::uint64_t corners, std::uint32_t home) const;  // in drawn_once.cc
  Line lineOf(std::uint32_t index) const;
  bool holds(std::uint32_t index, const Key& key, const Line& line) const;
  // The stroke over `line`, or kNone; `slot` is where it is or would go.
  std::uint32_t find(const Key& key, const Line& line, std::uint32_t& slot) const;
  std::uint32_t freeSlotFrom(std::uint32_t slot) const;
  void store(std::uint32_t index, const Key& key, const Line& line, bool reversed, int pen);
  void recordDrawing(std::uint32_t index);
  // Where the drawing of stroke `index` lies in the order, appended.
  std::uint32_t appendDrawing(std::uint32_t index);
  void compactDrawings();
  void sendOn(std::uint32_t index);
  std::uint32_t evictOldest();
  void removeFromIndex(std::uint32_t slot);

  DrawingVisitor& next_;
  bool nextWantsMore_;
  std::size_t places_;
  std::vector<Stroke> strokes_;
  // At a stroke's index, grown only as such strokes come, in room for all
  // of them taken at the start, so that it never moves.
  std::vector<std::array<std::uint64_t, 3>> sideEnds_;
  // Open addressing with linear probing: a stroke's index + 1, 0 when free.
  std::vector<std::uint32_t> index_;
  std::uint32_t indexSize_;
  // Every drawing in order, by stroke index; only a stroke's last one is
  // live (its bit set in live_). Squeezed to the live ones when full.
  std::size_t mostDrawings_;
  std::unique_ptr<std::uint32_t[]> drawings_;  // mostDrawings_, touched only as used
  std::size_t drawingCount_ = 0;
  std::vector<std::uint64_t> live_;
  std::size_t oldestDrawing_ = 0;  // no live drawing before it
  // Squeezed at eight times the live drawings, so that few strokes drawn
  // often keep their drawings in the cache while many, each fetched to be
  // renumbered, are squeezed seldom; at most mostDrawings_.
  std::size_t drawingsRoom_;
  // The last stroke's end, as drawn, and its whole form.
  Point lastEnd_{std::numeric_limits<double>::quiet_NaN(), 0};
  WholePoint lastWholeEnd_{0, 0, false};
  // The rectangle of whole corners taken last, while nothing was taken
  // since (never in a table of fewer than four places); otherwise its x0
  // is no corner's.
  static constexpr std::int32_t kNoCorner = std::numeric_limits<std::int32_t>::min();
  struct LastRectangle {
    std::int32_t x0, y0, x1, y1;
    int pen;
    friend bool operator==(const LastRectangle&, const LastRectangle&) = default;
  };
  LastRectangle lastRectangle_{kNoCorner, 0, 0, 0, 0};
  // Rectangles known since the last flush, at most mostRectangles_, in the
  // slots of an open addressing table, a whole number of buckets each on a
  // cache line of its own, and the slots they hold.
  std::size_t mostRectangles_;
  std::uint32_t rectangleIndexSize_;
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };
  std::unique_ptr<void, Free> rectangleMemory_;
  Rectangle* rectangles_;  // in rectangleMemory_, on a cache line's start
  // The strokes of the sides of the rectangle in the same slot, apart from
  // it, as only a rectangle new to the table and the drawings going on need
  // them; touched only as used.
  std::unique_ptr<std::array<std::uint32_t, 4>[]> rectangleSides_;
  std::vector<std::uint32_t> rectangleSlots_;
  std::array<Arriving, kBatch> batch_;
  std::size_t batchHead_ = 0;  // lines come at the head, are taken at the tail
  std::size_t batchTail_ = 0;
  // A rectangle waiting, its corners as in Rectangle.
  struct ArrivingRectangle {
    std::uint64_t corners;
    std::int32_t pen;
    std::uint32_t home;
  };
  std::array<ArrivingRectangle, kRectangleQueue> rectangleQueue_;
  std::size_t rectangleHead_ = 0;  // as batchHead_ and batchTail_
  std::size_t rectangleTail_ = 0;
};

}  // namespace zchart::preview

#endif
