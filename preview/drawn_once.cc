#include "preview/drawn_once.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>

namespace zchart::preview {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::size_t kLeastDrawingsRoom = 8192;
constexpr std::size_t kBatchedFrom = 8192;

std::uint64_t bitsOf(double value) {
  value += 0.0;  // -0 is +0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t rawBitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double doubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

float floatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Multiplicative hashing: the high bits, which pick the slot, depend on
// every bit of every word (a float's low bits are zero for whole numbers).
constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kFinal = 0xC2B2AE3D27D4EB4Full;

std::uint64_t hashNarrow(const std::array<std::uint64_t, 2>& ends) { return (ends[0] * kOdd + ends[1]) * kFinal; }

std::uint64_t hashWide(const std::array<double, 4>& ends) {
  std::uint64_t hash = 0;
  for (const double value : ends) hash = hash * kOdd + bitsOf(value);
  return hash * kFinal;
}

// A point of 16-bit whole coordinates as half of a line's key.
std::uint32_t packedPoint(std::int32_t x, std::int32_t y) {
  return std::uint32_t{static_cast<std::uint16_t>(x)} | std::uint32_t{static_cast<std::uint16_t>(y)} << 16;
}

// The keys of a rectangle's four sides, each the line from `from` to `to`
// named by its ends in order, as takeLine() names it.
std::array<std::uint64_t, 4> sideKeysOf(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const std::uint32_t a = packedPoint(x0, y0), b = packedPoint(x1, y0), c = packedPoint(x1, y1),
                      d = packedPoint(x0, y1);
  const auto keyOf = [](std::uint32_t from, std::uint32_t to, bool reversed) {
    return reversed ? to | std::uint64_t{from} << 32 : from | std::uint64_t{to} << 32;
  };
  return {keyOf(a, b, x1 < x0), keyOf(b, c, y1 < y0), keyOf(c, d, x0 < x1), keyOf(d, a, y0 < y1)};
}

// The places of the live drawings of words [first, end) of a bitmap, one
// by one, from the oldest on or from the newest back: a walk over the same
// bits ahead of another, so that what the other will touch is fetched.
class LiveDrawings {
 public:
  LiveDrawings(const std::uint64_t* live, std::size_t first, std::size_t end, bool newestFirst)
      : live_(live), first_(first), end_(end), word_(newestFirst ? end : first - 1), newestFirst_(newestFirst) {}

  bool next(std::size_t& at) {
    while (bits_ == 0) {
      if (newestFirst_ ? word_ == first_ : word_ + 1 == end_) return false;
      bits_ = live_[newestFirst_ ? --word_ : ++word_];
    }
    const int bit = newestFirst_ ? 63 - std::countl_zero(bits_) : std::countr_zero(bits_);
    bits_ &= ~(std::uint64_t{1} << bit);
    at = word_ * 64 + static_cast<std::size_t>(bit);
    return true;
  }

 private:
  const std::uint64_t* live_;
  std::size_t first_;
  std::size_t end_;
  std::size_t word_;
  std::uint64_t bits_ = 0;
  bool newestFirst_;
};

constexpr std::uint32_t kNegativeZeroFloatBits = 0x80000000;
constexpr std::uint64_t kNegativeZeroBits = std::uint64_t{1} << 63;

}  // namespace

DrawnOnce::DrawnOnce(DrawingVisitor& next, std::size_t places)
    : next_(next),
      nextWantsMore_(next.wantsMore()),
      places_(std::bit_ceil(std::clamp<std::size_t>(places, 1, kMostPlaces))),
      // Half as many again: a probe is short, and a slot is always free.
      index_(places_ + places_ / 2 + 1, 0),
      indexSize_(static_cast<std::uint32_t>(index_.size())),
      mostDrawings_(2 * places_ + 1),
      live_((mostDrawings_ + 63) / 64, 0),
      drawingsRoom_(std::min(mostDrawings_, kLeastDrawingsRoom)),
      // Four sides a rectangle, when none is shared.
      mostRectangles_(places_ / 4),
      rectangleIndexSize_(
          static_cast<std::uint32_t>((mostRectangles_ + mostRectangles_ / 4 + kBucket) / kBucket * kBucket)),
      // Zeros, every slot free, that a small plot leaves untouched.
      rectangleMemory_(std::calloc(rectangleIndexSize_ + kBucket, sizeof(Rectangle))) {
  if (!rectangleMemory_) throw std::bad_alloc();
  void* first = rectangleMemory_.get();
  std::size_t room = (rectangleIndexSize_ + kBucket) * sizeof(Rectangle);
  rectangles_ = static_cast<Rectangle*>(std::align(64, rectangleIndexSize_ * sizeof(Rectangle), first, room));
  rectangleSides_ = std::make_unique_for_overwrite<std::array<std::uint32_t, 4>[]>(rectangleIndexSize_);
  // Taken as strokes come, so that a small plot touches little memory.
  strokes_.reserve(places_);
  sideEnds_.reserve(places_);
  rectangleSlots_.reserve(mostRectangles_);
  drawings_ = std::make_unique_for_overwrite<std::uint32_t[]>(mostDrawings_);
}

std::uint64_t DrawnOnce::hashOfWhole(std::uint64_t key) { return key * kOdd; }

std::uint64_t DrawnOnce::hashOf(std::uint32_t index) const {
  const Stroke& stroke = strokes_[index];
  switch (kindOf(stroke)) {
    case kWhole:
    case kSide: return hashOfWhole(stroke.key);
    case kFloat: return stroke.key;
    default: {
      const std::array<std::uint64_t, 3>& ends = sideEnds_[index];
      return hashWide({doubleOf(stroke.key), doubleOf(ends[0]), doubleOf(ends[1]), doubleOf(ends[2])});
    }
  }
}

// A point's coordinates as two 16-bit whole numbers, each converted back to
// the very same value but for -0, which is 0 with a flag (so not NaN, nor
// a fraction); without branches.
DrawnOnce::WholePoint DrawnOnce::wholePointOf(Point point) {
  WholePoint whole;
  const double values[2] = {point.x, point.y};
  whole.whole = true;
  whole.packed = 0;
  whole.negativeZeros = 0;
  for (int i = 0; i < 2; ++i) {
    const double inRange = std::fabs(values[i]) < 32768.0 ? values[i] : 0.0;
    const auto integer = static_cast<std::int32_t>(inRange);
    whole.whole &= static_cast<double>(integer) == values[i];
    whole.packed |= std::uint32_t{static_cast<std::uint16_t>(integer)} << (16 * i);
    whole.negativeZeros |= static_cast<std::uint32_t>(rawBitsOf(values[i]) == kNegativeZeroBits) << i;
  }
  return whole;
}

DrawnOnce::Key DrawnOnce::keyOfParts(const Line& line) {
  Key key;
  key.kind = kWide;
  key.negativeZeros = 0;
  // NaN fails this test, and a value beyond any float too.
  const double largest = std::max(std::max(std::fabs(line.a.x), std::fabs(line.a.y)),
                                  std::max(std::fabs(line.b.x), std::fabs(line.b.y)));
  if (largest <= std::numeric_limits<float>::max()) {
    const float ends[4] = {static_cast<float>(line.a.x), static_cast<float>(line.a.y), static_cast<float>(line.b.x),
                           static_cast<float>(line.b.y)};
    const bool narrow = (static_cast<double>(ends[0]) == line.a.x) & (static_cast<double>(ends[1]) == line.a.y) &
                        (static_cast<double>(ends[2]) == line.b.x) & (static_cast<double>(ends[3]) == line.b.y);
    if (narrow) {
      std::uint32_t bits[4];
      std::memcpy(bits, ends, sizeof bits);
      for (int i = 0; i < 4; ++i) {
        const bool negativeZero = bits[i] == kNegativeZeroFloatBits;
        key.negativeZeros |= static_cast<std::uint32_t>(negativeZero) << i;
        bits[i] = negativeZero ? 0 : bits[i];
      }
      key.kind = kFloat;
      key.floatEnds[0] = bits[0] | std::uint64_t{bits[1]} << 32;
      key.floatEnds[1] = bits[2] | std::uint64_t{bits[3]} << 32;
      key.hash = key.key = hashNarrow({key.floatEnds[0], key.floatEnds[1]});
      return key;
    }
  }
  key.hash = hashWide({line.a.x, line.a.y, line.b.x, line.b.y});
  key.key = 0;
  return key;
}

DrawnOnce::Line DrawnOnce::lineOf(std::uint32_t index) const {
  const Stroke& stroke = strokes_[index];
  double values[4];
  switch (kindOf(stroke)) {
    case kWhole:
    case kSide:
      for (int i = 0; i < 4; ++i) {
        values[i] = static_cast<std::int16_t>(stroke.key >> (16 * i) & 0xFFFF);
        if (kindOf(stroke) == kWhole && (stroke.drawing >> (kNegativeZeroShift + i) & 1) != 0) values[i] = -0.0;
      }
      break;
    case kFloat:
      for (int i = 0; i < 4; ++i) {
        values[i] = floatOf(static_cast<std::uint32_t>(sideEnds_[index][i / 2] >> (i % 2 * 32)));
        if ((stroke.drawing >> (kNegativeZeroShift + i) & 1) != 0) values[i] = -0.0;
      }
      break;
    default: {
      const std::array<std::uint64_t, 3>& ends = sideEnds_[index];
      values[0] = doubleOf(stroke.key);
      for (int i = 1; i < 4; ++i) values[i] = doubleOf(ends[static_cast<std::size_t>(i - 1)]);
    }
  }
  return {{values[0], values[1]}, {values[2], values[3]}};
}

bool DrawnOnce::holds(std::uint32_t index, const Key& key, const Line& line) const {
  const Stroke& stroke = strokes_[index];
  if (kindOf(stroke) != key.kind) return false;
  if (key.kind == kFloat) {
    return stroke.key == key.key && sideEnds_[index][0] == key.floatEnds[0] &&
           sideEnds_[index][1] == key.floatEnds[1];
  }
  const std::array<std::uint64_t, 3>& ends = sideEnds_[index];
  return bitsOf(doubleOf(stroke.key)) == bitsOf(line.a.x) && bitsOf(doubleOf(ends[0])) == bitsOf(line.a.y) &&
         bitsOf(doubleOf(ends[1])) == bitsOf(line.b.x) && bitsOf(doubleOf(ends[2])) == bitsOf(line.b.y);
}

std::uint32_t DrawnOnce::find(const Key& key, const Line& line, std::uint32_t& slot) const {
  for (slot = homeOf(key.hash); index_[slot] != 0; slot = nextSlot(slot)) {
    if (holds(index_[slot] - 1, key, line)) return index_[slot] - 1;
  }
  return kNone;
}

std::uint32_t DrawnOnce::freeSlotFrom(std::uint32_t slot) const {
  while (index_[slot] != 0) slot = nextSlot(slot);
  return slot;
}

// Where a stroke of the table is indexed, found without comparing ends.
std::uint32_t DrawnOnce::slotOfStroke(std::uint32_t index) const {
  std::uint32_t slot = homeOf(hashOf(index));
  while (index_[slot] != index + 1) slot = nextSlot(slot);
  return slot;
}

void DrawnOnce::store(std::uint32_t index, const Key& key, const Line& line, bool reversed, int pen) {
  Stroke& stroke = strokes_[index];
  stroke.key = key.key;
  stroke.pen = pen;
  stroke.drawing = (reversed ? kReversed : 0) | std::uint32_t{key.kind} << kKindShift |
                   key.negativeZeros << kNegativeZeroShift;
  if (key.kind == kFloat) {
    if (sideEnds_.size() <= index) sideEnds_.resize(index + 1);
    sideEnds_[index] = {key.floatEnds[0], key.floatEnds[1], 0};
  } else if (key.kind == kWide) {
    // The first coordinate as it is drawn, in the key.
    stroke.key = rawBitsOf(line.a.x);
    if (sideEnds_.size() <= index) sideEnds_.resize(index + 1);
    sideEnds_[index] = {rawBitsOf(line.a.y), rawBitsOf(line.b.x), rawBitsOf(line.b.y)};
  }
}

// The stroke's drawing at the end of the order, which may first be squeezed.
[[gnu::always_inline]] inline std::uint32_t DrawnOnce::appendDrawing(std::uint32_t index) {
  if (drawingCount_ == drawingsRoom_) [[unlikely]] compactDrawings();
  const std::size_t at = drawingCount_++;
  drawings_[at] = index;
  live_[at / 64] |= std::uint64_t{1} << (at % 64);
  return static_cast<std::uint32_t>(at);
}

void DrawnOnce::recordDrawing(std::uint32_t index) {
  const std::uint32_t at = appendDrawing(index);
  strokes_[index].drawing = (strokes_[index].drawing & ~kDrawingMask) | at;
}

// Keeps the live drawings alone, in their order: at most one a stroke, so
// that at least half of the room is free again. Apart, so that its
// callers stay small.
[[gnu::noinline]] void DrawnOnce::compactDrawings() {
  std::size_t kept = 0;
  for (std::size_t word = oldestDrawing_ / 64; word < live_.size(); ++word) {
    for (std::uint64_t bits = live_[word]; bits != 0; bits &= bits - 1) {
      drawings_[kept++] = drawings_[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
    }
    live_[word] = 0;
  }
  // The strokes renumbered apart, each fetched well ahead: in a large
  // table they lie anywhere.
  constexpr std::size_t kAhead = 16;
  const auto drawingOf = [this](std::uint32_t entry) -> std::uint32_t& {
    return (entry & kRectangleDrawing) != 0 ? rectangles_[entry & ~kRectangleDrawing].drawing : strokes_[entry].drawing;
  };
  for (std::size_t at = 0; at < kept; ++at) {
    if (at + kAhead < kept) __builtin_prefetch(&drawingOf(drawings_[at + kAhead]), 1);
    std::uint32_t& drawing = drawingOf(drawings_[at]);
    drawing = (drawing & ~kDrawingMask) | static_cast<std::uint32_t>(at);
  }
  drawingCount_ = kept;
  for (std::size_t at = 0; at < kept; at += 64) {
    live_[at / 64] = kept - at >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (kept - at)) - 1;
  }
  oldestDrawing_ = 0;
  drawingsRoom_ = std::min(std::max(8 * kept, kLeastDrawingsRoom), mostDrawings_);
}

void DrawnOnce::sendOn(std::uint32_t index) {
  const Line line = lineOf(index);
  const Stroke& stroke = strokes_[index];
  if ((stroke.drawing & kReversed) != 0) {
    next_.line(stroke.pen, line.b, line.a);
  } else {
    next_.line(stroke.pen, line.a, line.b);
  }
  nextWantsMore_ = next_.wantsMore();
}

// Backward-shift deletion keeps every probe sequence unbroken.
void DrawnOnce::removeFromIndex(std::uint32_t slot) {
  index_[slot] = 0;
  for (std::uint32_t next = nextSlot(slot); index_[next] != 0; next = nextSlot(next)) {
    const std::uint32_t home = homeOf(hashOf(index_[next] - 1));
    // It may move to the hole unless its home lies after the hole, up to
    // its own slot (cyclically).
    if (distance(home, next) >= distance(slot, next)) {
      index_[slot] = index_[next];
      index_[next] = 0;
      slot = next;
    }
  }
}

// The stroke drawn longest ago goes on; its index is free for the next.
std::uint32_t DrawnOnce::evictOldest() {
  if (!rectangleSlots_.empty()) drawRectanglesAsSides();
  std::size_t word = oldestDrawing_ / 64;
  std::uint64_t bits = live_[word] & (~std::uint64_t{0} << (oldestDrawing_ % 64));
  while (bits == 0) bits = live_[++word];
  const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  live_[word] &= ~(std::uint64_t{1} << (at % 64));
  oldestDrawing_ = at + 1;
  const std::uint32_t index = drawings_[at];
  removeFromIndex(slotOfStroke(index));
  sendOn(index);
  return index;
}

// As take(), with the key alone: whole ends compare as their key, and the
// line is built only when the stroke goes on.
[[gnu::always_inline]] inline void DrawnOnce::takeWhole(std::uint64_t key, int pen, std::uint32_t flags,
                                                        std::uint32_t home) {
  std::uint32_t slot = home;
  for (; index_[slot] != 0; slot = nextSlot(slot)) {
    const std::uint32_t index = index_[slot] - 1;
    Stroke& stroke = strokes_[index];
    if (stroke.key == key && (stroke.drawing & kOtherEnds) == 0) {
      leaveDrawing(stroke);
      stroke.pen = pen;
      stroke.drawing = flags | appendDrawing(index);
      return;
    }
  }
  std::uint32_t index;
  if (strokes_.size() == places_) {
    index = evictOldest();
    // The eviction may have moved entries into the probe sequence.
    slot = freeSlotFrom(home);
  } else {
    index = static_cast<std::uint32_t>(strokes_.size());
    strokes_.emplace_back();
  }
  index_[slot] = index + 1;
  strokes_[index] = {key, pen, flags | appendDrawing(index)};
}

[[gnu::always_inline]] inline void DrawnOnce::takeLine(int pen, Point from, Point to) {
  const bool reversed = std::tie(to.x, to.y) < std::tie(from.x, from.y);
  // A stroke mostly starts where the one before it ended.
  const WholePoint wholeFrom = rawBitsOf(from.x) == rawBitsOf(lastEnd_.x) && rawBitsOf(from.y) == rawBitsOf(lastEnd_.y)
                                   ? lastWholeEnd_
                                   : wholePointOf(from);
  lastEnd_ = to;
  lastWholeEnd_ = wholePointOf(to);
  if (!(wholeFrom.whole && lastWholeEnd_.whole)) {
    // Rare in a plot: the lines waiting go first, so that the order holds.
    takeBatch();
    const Line line = reversed ? Line{to, from} : Line{from, to};
    take(line, keyOfParts(line), pen, reversed);
    return;
  }
  const WholePoint& a = reversed ? lastWholeEnd_ : wholeFrom;
  const WholePoint& b = reversed ? wholeFrom : lastWholeEnd_;
  const std::uint64_t key = a.packed | std::uint64_t{b.packed} << 32;
  const std::uint32_t flags = (reversed ? kReversed : 0) | std::uint32_t{kWhole} << kKindShift |
                              (a.negativeZeros | b.negativeZeros << 2) << kNegativeZeroShift;
  arriveWhole(key, pen, flags);
}

[[gnu::always_inline]] inline void DrawnOnce::arriveWhole(std::uint64_t key, int pen, std::uint32_t flags) {
  // A small table stays in the cache, where fetching ahead gains nothing.
  const std::uint32_t home = homeOf(hashOfWhole(key));
  if (strokes_.size() < kBatchedFrom && batchHead_ == batchTail_) {
    takeWhole(key, pen, flags, home);
    return;
  }
  // A pipeline: each line's slot is fetched as it comes, its stroke
  // kStrokeAhead lines later, and it is taken kTakenAhead lines later.
  batch_[batchHead_++ % kBatch] = {key, pen, flags, home};
  __builtin_prefetch(&index_[home]);
  const std::size_t waiting = batchHead_ - batchTail_;
  if (waiting > kStrokeAhead) {
    const std::uint32_t entry = index_[batch_[(batchHead_ - 1 - kStrokeAhead) % kBatch].home];
    if (entry != 0) __builtin_prefetch(&strokes_[entry - 1]);
  }
  if (strokes_.size() + waiting >= places_) {
    takeBatch();
  } else if (waiting > kTakenAhead) {
    const Arriving& next = batch_[batchTail_++ % kBatch];
    takeWhole(next.key, next.pen, next.flags, next.home);
  }
}

// As four lines arriving one by one, with the pipeline's checks made once:
// a line the queue would have taken at once is taken at once here too, and
// the others are taken in the same order with nothing sent on.
[[gnu::always_inline]] inline void DrawnOnce::arriveFour(int pen, const std::array<std::uint64_t, 4>& keys,
                                                         const std::array<std::uint32_t, 4>& flags) {
  std::array<std::uint32_t, 4> homes;
  for (std::size_t i = 0; i < 4; ++i) homes[i] = homeOf(hashOfWhole(keys[i]));
  if (strokes_.size() < kBatchedFrom && batchHead_ == batchTail_) {
    for (std::size_t i = 0; i < 4; ++i) takeWhole(keys[i], pen, flags[i], homes[i]);
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    batch_[batchHead_++ % kBatch] = {keys[i], pen, flags[i], homes[i]};
    __builtin_prefetch(&index_[homes[i]]);
  }
  const std::size_t waiting = batchHead_ - batchTail_;
  for (std::size_t i = 0; i < 4 && waiting > kStrokeAhead + i; ++i) {
    const std::uint32_t entry = index_[batch_[(batchHead_ - 1 - kStrokeAhead - i) % kBatch].home];
    if (entry != 0) __builtin_prefetch(&strokes_[entry - 1]);
  }
  if (strokes_.size() + waiting >= places_) {
    takeBatch();
    return;
  }
  for (std::size_t taken = kTakenAhead; taken < waiting; ++taken, ++batchTail_) {
    const Arriving& next = batch_[batchTail_ % kBatch];
    takeWhole(next.key, next.pen, next.flags, next.home);
  }
}

// (x0, y0), (x1, y0), (x1, y1), (x0, y1) and back, each between -32767 and
// 32767. One drawn again at once is passed over; taken into both its
// users, so that this costs no call of its own.
[[gnu::always_inline]] inline void DrawnOnce::takeWholeRectangle(int pen, std::int32_t x0, std::int32_t y0,
                                                                 std::int32_t x1, std::int32_t y1) {
  // Drawn again at once, as a mark drawn at its place again: each of its
  // strokes is already at its last drawing, in this order, with this pen,
  // where the table holds all four.
  if (LastRectangle{x0, y0, x1, y1, pen} == lastRectangle_) return;
  takeRectangle(pen, x0, y0, x1, y1);
}

void DrawnOnce::takeQueuedRectangles() {
  for (; rectangleTail_ != rectangleHead_; ++rectangleTail_) {
    const ArrivingRectangle& next = rectangleQueue_[rectangleTail_ % kRectangleQueue];
    placeRectangle(next.corners, next.pen, next.home);
  }
}

[[gnu::always_inline]] inline void DrawnOnce::placeRectangle(std::uint64_t corners, int pen, std::uint32_t home) {
  // The lines waiting were drawn first.
  if (batchHead_ == batchTail_) {
    if (const std::uint32_t slot = rectangleSlotOf(corners, home); slot != kNoSlot) {
      drawAgain(slot, pen);
      return;
    }
  }
  takeNewRectangle(corners, pen);
}

[[gnu::always_inline]] inline std::uint32_t DrawnOnce::rectangleSlotOf(std::uint64_t corners, std::uint32_t home) const {
  // The bucket without a branch, as a rectangle drawn again mostly lies in
  // it, in any of its slots; a free slot's corners are 0, those of no
  // rectangle taken (it would be flat).
  const Rectangle* bucket = &rectangles_[home];
  std::uint32_t found = 0;
  for (std::uint32_t i = 0; i < kBucket; ++i) found |= std::uint32_t{bucket[i].corners == corners} << i;
  if (found != 0 && corners != 0) return home + static_cast<std::uint32_t>(std::countr_zero(found));
  if (bucket[kBucket - 1].drawing == 0) return kNoSlot;
  for (std::uint32_t slot = home + kBucket == rectangleIndexSize_ ? 0 : home + kBucket; rectangles_[slot].drawing != 0;
       slot = slot + 1 == rectangleIndexSize_ ? 0 : slot + 1) {
    if (rectangles_[slot].corners == corners) return slot;
  }
  return kNoSlot;
}

// A rectangle known to the table is drawn again here; others go on to
// takeNewRectangle().
[[gnu::always_inline]] inline void DrawnOnce::takeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                std::int32_t y1) {
  if (places_ >= 4) lastRectangle_ = {x0, y0, x1, y1, pen};
  const std::uint64_t corners = packedPoint(x0, y0) | std::uint64_t{packedPoint(x1, y1)} << 32;
  const std::uint32_t home = rectangleHomeOf(corners);
  const std::size_t queued = rectangleHead_ - rectangleTail_;
  // Each rectangle waiting takes at most four strokes, new sides or lines
  // waiting, so that none is sent on while they wait.
  if (places_ >= kBatchedFrom && strokes_.size() + (batchHead_ - batchTail_) + 4 * (queued + 1) < places_) {
    __builtin_prefetch(&rectangles_[home]);
    rectangleQueue_[rectangleHead_++ % kRectangleQueue] = {corners, pen, home};
    if (queued == kRectanglesAhead) {
      const ArrivingRectangle& next = rectangleQueue_[rectangleTail_++ % kRectangleQueue];
      placeRectangle(next.corners, next.pen, next.home);
    }
    return;
  }
  takeQueuedRectangles();
  placeRectangle(corners, pen, home);
}

// A rectangle the table has not seen since the last flush, or one with
// lines waiting: as one, where the table has room, or by its sides; in a
// call of its own, so that its users stay small.
[[gnu::noinline]] void DrawnOnce::takeNewRectangle(std::uint64_t corners, int pen) {
  const auto coordinate = [corners](int at) {
    return std::int32_t{static_cast<std::int16_t>(corners >> (16 * at) & 0xFFFF)};
  };
  const std::int32_t x0 = coordinate(0), y0 = coordinate(1), x1 = coordinate(2), y1 = coordinate(3);
  // A flat one draws a side twice.
  if (x0 != x1 && y0 != y1) {
    takeBatch();
    const std::uint32_t home = rectangleHomeOf(corners);
    if (const std::uint32_t known = rectangleSlotOf(corners, home); known != kNoSlot) {
      drawAgain(known, pen);
      return;
    }
    std::uint32_t slot = home;
    while (rectangles_[slot].drawing != 0) slot = slot + 1 == rectangleIndexSize_ ? 0 : slot + 1;
    if (rectangleSlots_.size() < mostRectangles_ && strokes_.size() + 4 <= places_) {
      newRectangle(corners, slot, pen, x0, y0, x1, y1);
      return;
    }
  }
  arriveFour(pen, sideKeysOf(x0, y0, x1, y1),
             {x1 < x0 ? kReversed : 0, y1 < y0 ? kReversed : 0, x0 < x1 ? kReversed : 0, y0 < y1 ? kReversed : 0});
}

[[gnu::always_inline]] inline void DrawnOnce::drawAgain(std::uint32_t index, int pen) {
  Rectangle& rectangle = rectangles_[index];
  const std::size_t last = rectangle.drawing & kDrawingMask;
  live_[last / 64] &= ~(std::uint64_t{1} << (last % 64));
  rectangle.pen = pen;
  rectangle.drawing = kRectangleTaken | appendDrawing(index | kRectangleDrawing);
}

void DrawnOnce::newRectangle(std::uint64_t corners, std::uint32_t slot, int pen, std::int32_t x0, std::int32_t y0,
                             std::int32_t x1, std::int32_t y1) {
  // Known by its slot, as slots are emptied only all together.
  const std::uint32_t index = slot;
  rectangleSlots_.push_back(slot);
  Rectangle& rectangle = rectangles_[slot];
  rectangle = {corners, pen, kRectangleTaken};
  const std::array<std::uint64_t, 4> keys = sideKeysOf(x0, y0, x1, y1);
  std::array<std::uint32_t, 4>& sides = rectangleSides_[slot];
  // The four sides' slots, and the strokes in them, fetched together.
  std::array<std::uint32_t, 4> homes;
  for (std::size_t side = 0; side < 4; ++side) {
    homes[side] = homeOf(hashOfWhole(keys[side]));
    __builtin_prefetch(&index_[homes[side]]);
  }
  for (std::size_t side = 0; side < 4; ++side) {
    if (const std::uint32_t entry = index_[homes[side]]; entry != 0) __builtin_prefetch(&strokes_[entry - 1]);
  }
  for (std::size_t side = 0; side < 4; ++side) {
    std::uint32_t at = homes[side];
    std::uint32_t stroke = kNone;
    for (; index_[at] != 0; at = nextSlot(at)) {
      const Stroke& known = strokes_[index_[at] - 1];
      if (known.key == keys[side] && (known.drawing & kOtherEnds) == 0) {
        stroke = index_[at] - 1;
        break;
      }
    }
    // A line known already keeps its drawings, which this one follows.
    if (stroke == kNone) {
      stroke = static_cast<std::uint32_t>(strokes_.size());
      index_[at] = stroke + 1;
      strokes_.push_back({keys[side], 0, std::uint32_t{kSide} << kKindShift});
    }
    sides[side] = stroke;
  }
  rectangle.drawing = kRectangleTaken | appendDrawing(index | kRectangleDrawing);
}

[[gnu::always_inline]] inline void DrawnOnce::leaveDrawing(const Stroke& stroke) {
  if (kindOf(stroke) == kSide) return;
  const std::uint32_t at = stroke.drawing & kDrawingMask;
  live_[at / 64] &= ~(std::uint64_t{1} << (at % 64));
}

// Finds, for each stroke whose last drawing is a rectangle's, which side of
// which: from the newest drawing back, the first to draw it. The stroke
// becomes a side again, its pen field no longer 0, and the rectangle notes
// the side as drawn last; a line's own drawings before it no longer count,
// and one after it keeps the stroke as it is.
void DrawnOnce::markSidesDrawnLast() {
  const std::size_t words = std::min(live_.size(), (drawingCount_ + 63) / 64);
  // The rectangles and their sides lie anywhere: each rectangle's slot and
  // sides are fetched 16 drawings ahead, its sides' strokes 8 ahead.
  LiveDrawings slotsAhead(live_.data(), oldestDrawing_ / 64, words, true), strokesAhead = slotsAhead;
  const auto fetchSlot = [this](std::size_t at) {
    if (const std::uint32_t entry = drawings_[at]; (entry & kRectangleDrawing) != 0) {
      __builtin_prefetch(&rectangles_[entry & ~kRectangleDrawing], 1);
      __builtin_prefetch(&rectangleSides_[entry & ~kRectangleDrawing]);
    }
  };
  const auto fetchStrokes = [this](std::size_t at) {
    if (const std::uint32_t entry = drawings_[at]; (entry & kRectangleDrawing) != 0) {
      for (const std::uint32_t side : rectangleSides_[entry & ~kRectangleDrawing]) __builtin_prefetch(&strokes_[side], 1);
    }
  };
  std::size_t ahead = 0;
  for (int i = 0; i < 16 && slotsAhead.next(ahead); ++i) fetchSlot(ahead);
  for (int i = 0; i < 8 && strokesAhead.next(ahead); ++i) fetchStrokes(ahead);
  for (std::size_t word = words; word-- > oldestDrawing_ / 64;) {
    for (std::uint64_t bits = live_[word]; bits != 0; bits &= ~(std::uint64_t{1} << (63 - std::countl_zero(bits)))) {
      const std::size_t at = word * 64 + static_cast<std::size_t>(63 - std::countl_zero(bits));
      if (slotsAhead.next(ahead)) fetchSlot(ahead);
      if (strokesAhead.next(ahead)) fetchStrokes(ahead);
      const std::uint32_t entry = drawings_[at];
      if ((entry & kRectangleDrawing) == 0) continue;
      Rectangle& rectangle = rectangles_[entry & ~kRectangleDrawing];
      const std::array<std::uint32_t, 4>& sides = rectangleSides_[entry & ~kRectangleDrawing];
      for (std::uint32_t side = 0; side < 4; ++side) {
        Stroke& stroke = strokes_[sides[side]];
        const bool unmarked = kindOf(stroke) == kSide ? stroke.pen == 0 : (stroke.drawing & kDrawingMask) < at;
        if (!unmarked) continue;
        stroke.drawing = std::uint32_t{kSide} << kKindShift;
        stroke.pen = 1;
        rectangle.drawing |= 1u << (kSidesShift + side);
      }
    }
  }
}

void DrawnOnce::sendOnSides(std::uint32_t index) {
  const Rectangle& rectangle = rectangles_[index];
  const auto coordinate = [&rectangle](int at) {
    return static_cast<double>(static_cast<std::int16_t>(rectangle.corners >> (16 * at) & 0xFFFF));
  };
  const Point a{coordinate(0), coordinate(1)}, c{coordinate(2), coordinate(3)};
  const Point corners[] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
  for (int side = 0; side < 4; ++side) {
    if ((rectangle.drawing >> (kSidesShift + side) & 1) != 0) next_.line(rectangle.pen, corners[side], corners[side + 1]);
  }
  nextWantsMore_ = next_.wantsMore();
}

// Keeps the live drawings alone, each rectangle's as those of the sides it
// drew last, in their order and with its pen, as if each side had been
// taken as a line.
void DrawnOnce::drawRectanglesAsSides() {
  markSidesDrawnLast();
  // Squeezed, rectangles with no side drawn last left out: each stroke has
  // its last drawing in one of those kept.
  std::size_t kept = 0;
  for (std::size_t word = oldestDrawing_ / 64; word < live_.size(); ++word) {
    for (std::uint64_t bits = live_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const std::uint32_t entry = drawings_[at];
      const bool drawsLast = (entry & kRectangleDrawing) == 0 ? kindOf(strokes_[entry]) != kSide
                                                              : (rectangles_[entry & ~kRectangleDrawing].drawing & kSidesDrawnLast) != 0;
      if (drawsLast) drawings_[kept++] = entry;
    }
    live_[word] = 0;
  }
  // From the back, where a rectangle's sides take at least the room of its
  // drawing, so that nothing is written over before it is read; each
  // drawing's place, as the last drawings name it, is still in its stroke
  // or rectangle.
  std::size_t at = strokes_.size();
  for (std::size_t entryAt = kept; entryAt-- > 0;) {
    const std::uint32_t entry = drawings_[entryAt];
    if ((entry & kRectangleDrawing) == 0) {
      drawings_[--at] = entry;
      strokes_[entry].drawing = (strokes_[entry].drawing & ~kDrawingMask) | static_cast<std::uint32_t>(at);
      continue;
    }
    const Rectangle& rectangle = rectangles_[entry & ~kRectangleDrawing];
    const std::uint32_t drawn = (rectangle.drawing & kSidesDrawnLast) >> kSidesShift;
    const std::array<std::uint32_t, 4>& sides = rectangleSides_[entry & ~kRectangleDrawing];
    const auto coordinate = [&rectangle](int at) {
      return static_cast<std::int16_t>(rectangle.corners >> (16 * at) & 0xFFFF);
    };
    const std::int16_t x0 = coordinate(0), y0 = coordinate(1), x1 = coordinate(2), y1 = coordinate(3);
    const bool reversed[] = {x1 < x0, y1 < y0, x0 < x1, y0 < y1};
    for (std::uint32_t side = 4; side-- > 0;) {
      if ((drawn >> side & 1) == 0) continue;
      const std::uint32_t index = sides[side];
      drawings_[--at] = index;
      Stroke& stroke = strokes_[index];
      stroke.pen = rectangle.pen;
      stroke.drawing = (reversed[side] ? kReversed : 0) | std::uint32_t{kWhole} << kKindShift |
                       static_cast<std::uint32_t>(at);
    }
  }
  const std::size_t drawings = strokes_.size();
  drawingCount_ = drawings;
  for (std::size_t from = 0; from < drawings; from += 64) {
    live_[from / 64] = drawings - from >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (drawings - from)) - 1;
  }
  oldestDrawing_ = 0;
  drawingsRoom_ = std::min(std::max(8 * drawings, kLeastDrawingsRoom), mostDrawings_);
  forgetRectangles();
}

void DrawnOnce::forgetRectangles() {
  for (const std::uint32_t slot : rectangleSlots_) rectangles_[slot] = {};
  rectangleSlots_.clear();
}

void DrawnOnce::line(int pen, Point from, Point to) {
  lastRectangle_.x0 = kNoCorner;
  takeQueuedRectangles();
  takeLine(pen, from, to);
}

bool DrawnOnce::wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // Drawn again at once, as takeWholeRectangle() passes it over: its
  // corners were within bounds when taken (and no corner is kNoCorner).
  if (LastRectangle{x0, y0, x1, y1, pen} == lastRectangle_ && x0 != kNoCorner) return nextWantsMore_;
  return takeOtherRectangle(pen, x0, y0, x1, y1);
}

// Apart, so that a rectangle drawn again at once costs no more than its
// comparison.
[[gnu::noinline]] bool DrawnOnce::takeOtherRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                     std::int32_t y1) {
  // As wholePointOf() takes them: from -32767 to 32767, in unsigned
  // arithmetic so that no corner overflows.
  const auto within = [](std::int32_t value) { return static_cast<std::uint32_t>(value) + 32767u <= 65534u; };
  if (within(x0) && within(y0) && within(x1) && within(y1)) {
    takeRectangle(pen, x0, y0, x1, y1);
  } else {
    DrawingVisitor::wholeRectangle(pen, x0, y0, x1, y1);
  }
  return nextWantsMore_;
}

void DrawnOnce::polyline(int pen, const Point* points, std::size_t count) {
  if (count == 5) {
    // An upright rectangle of whole corners, as a mark is drawn, as such;
    // its numbers compare as bits, so that -0 is not 0.
    const double values[4] = {points[0].x, points[0].y, points[2].x, points[2].y};
    std::uint64_t bits[4];
    std::int32_t wholes[4];
    bool whole = true;
    for (int i = 0; i < 4; ++i) {
      bits[i] = rawBitsOf(values[i]);
      wholes[i] = static_cast<std::int32_t>(std::fabs(values[i]) < 32768.0 ? values[i] : 0.5);
      whole &= rawBitsOf(static_cast<double>(wholes[i])) == bits[i];
    }
    const bool upright = rawBitsOf(points[1].x) == bits[2] && rawBitsOf(points[1].y) == bits[1] &&
                         rawBitsOf(points[3].x) == bits[0] && rawBitsOf(points[3].y) == bits[3] &&
                         rawBitsOf(points[4].x) == bits[0] && rawBitsOf(points[4].y) == bits[1];
    if (whole && upright) {
      takeWholeRectangle(pen, wholes[0], wholes[1], wholes[2], wholes[3]);
      return;
    }
  }
  lastRectangle_.x0 = kNoCorner;
  takeQueuedRectangles();
  for (std::size_t i = 1; i < count; ++i) takeLine(pen, points[i - 1], points[i]);
}

void DrawnOnce::takeBatch() {
  for (; batchTail_ != batchHead_; ++batchTail_) {
    const Arriving& next = batch_[batchTail_ % kBatch];
    takeWhole(next.key, next.pen, next.flags, next.home);
  }
}

void DrawnOnce::take(const Line& line, const Key& key, int pen, bool reversed) {
  std::uint32_t slot = 0;
  std::uint32_t index = find(key, line, slot);
  if (index != kNone) {
    Stroke& stroke = strokes_[index];
    const std::size_t last = stroke.drawing & kDrawingMask;
    live_[last / 64] &= ~(std::uint64_t{1} << (last % 64));
    if (key.kind != kWide) {
      // The same ends; only the pen, the way round and the zeros' signs change.
      stroke.pen = pen;
      stroke.drawing = (reversed ? kReversed : 0) | std::uint32_t{key.kind} << kKindShift |
                       key.negativeZeros << kNegativeZeroShift;
      recordDrawing(index);
      return;
    }
  } else {
    if (strokes_.size() == places_) {
      index = evictOldest();
      // The eviction may have moved entries into the probe sequence.
      slot = freeSlotFrom(homeOf(key.hash));
    } else {
      index = static_cast<std::uint32_t>(strokes_.size());
      strokes_.emplace_back();
    }
    index_[slot] = index + 1;
  }
  store(index, key, line, reversed, pen);
  recordDrawing(index);
}

void DrawnOnce::label(const LabelRun& run) {
  flush();
  next_.label(run);
  nextWantsMore_ = next_.wantsMore();
}

void DrawnOnce::flush() {
  lastRectangle_.x0 = kNoCorner;
  takeQueuedRectangles();
  takeBatch();
  if (!rectangleSlots_.empty()) markSidesDrawnLast();
  const std::size_t words = std::min(live_.size(), (drawingCount_ + 63) / 64);
  // What goes on lies anywhere: fetched 16 drawings ahead.
  LiveDrawings sentAhead(live_.data(), oldestDrawing_ / 64, words, false);
  const auto fetch = [this](std::size_t at) {
    const std::uint32_t entry = drawings_[at];
    if ((entry & kRectangleDrawing) != 0) {
      __builtin_prefetch(&rectangles_[entry & ~kRectangleDrawing]);
    } else {
      __builtin_prefetch(&strokes_[entry]);
    }
  };
  std::size_t ahead = 0;
  for (int i = 0; i < 16 && sentAhead.next(ahead); ++i) fetch(ahead);
  for (std::size_t word = oldestDrawing_ / 64; word < words; ++word) {
    for (std::uint64_t bits = live_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (sentAhead.next(ahead)) fetch(ahead);
      const std::uint32_t entry = drawings_[at];
      if ((entry & kRectangleDrawing) != 0) {
        sendOnSides(entry & ~kRectangleDrawing);
      } else if (kindOf(strokes_[entry]) != kSide) {
        sendOn(entry);
      }
    }
    live_[word] = 0;
  }
  // Emptied slot by slot when few, so that a plot of many labels does not
  // clear the whole index at each; the slots are all found before any is
  // emptied, while every probe sequence is whole.
  if (strokes_.size() * 16 >= index_.size()) {
    std::fill(index_.begin(), index_.end(), 0);
  } else {
    for (std::uint32_t index = 0; index < strokes_.size(); ++index) drawings_[index] = slotOfStroke(index);
    for (std::uint32_t index = 0; index < strokes_.size(); ++index) index_[drawings_[index]] = 0;
  }
  strokes_.clear();
  forgetRectangles();
  drawingCount_ = 0;
  oldestDrawing_ = 0;
}

}  // namespace zchart::preview
