#include "preview/drawn_once.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

namespace zchart::preview {

namespace {

// The same line whichever way round it was drawn: its ends in one order.
std::pair<Point, Point> ordered(Point from, Point to) {
  if (std::tie(to.x, to.y) < std::tie(from.x, from.y)) return {to, from};
  return {from, to};
}

std::uint64_t bitsOf(double value) {
  value += 0.0;  // -0 is +0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// SplitMix64's finaliser over the running hash and the next value: every
// bit of a double (whose low bits are zero for whole numbers) reaches the
// low bits that pick the slot.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  std::uint64_t x = hash ^ (value + 0x9E3779B97F4A7C15ull);
  x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ x >> 27) * 0x94D049BB133111EBull;
  return x ^ x >> 31;
}

bool same(Point a, Point b) { return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y); }

}  // namespace

DrawnOnce::DrawnOnce(DrawingVisitor& next, std::size_t places)
    : next_(next),
      places_(std::bit_ceil(std::max<std::size_t>(places, 1))),
      index_(2 * places_, 0),
      indexMask_(static_cast<std::uint32_t>(index_.size() - 1)) {
  // Taken as strokes come, so that a small plot touches little memory.
  strokes_.reserve(places_);
}

std::uint32_t DrawnOnce::slotOf(Point a, Point b) const {
  std::uint64_t hash = 0;
  for (const double value : {a.x, a.y, b.x, b.y}) hash = mix(hash, bitsOf(value));
  return static_cast<std::uint32_t>(hash) & indexMask_;
}

std::uint32_t DrawnOnce::find(Point a, Point b, std::uint32_t home, std::uint32_t& slot) const {
  for (slot = home; index_[slot] != 0; slot = (slot + 1) & indexMask_) {
    const Stroke& stroke = strokes_[index_[slot] - 1];
    if (stroke.home != home) continue;
    const auto [strokeA, strokeB] = ordered(stroke.from, stroke.to);
    if (same(strokeA, a) && same(strokeB, b)) return index_[slot] - 1;
  }
  return kNone;
}

void DrawnOnce::unlink(std::uint32_t index) {
  Stroke& stroke = strokes_[index];
  (stroke.older == kNone ? oldest_ : strokes_[stroke.older].newer) = stroke.newer;
  (stroke.newer == kNone ? newest_ : strokes_[stroke.newer].older) = stroke.older;
}

void DrawnOnce::append(std::uint32_t index) {
  Stroke& stroke = strokes_[index];
  stroke.older = newest_;
  stroke.newer = kNone;
  (newest_ == kNone ? oldest_ : strokes_[newest_].newer) = index;
  newest_ = index;
}

// Backward-shift deletion keeps every probe sequence unbroken.
void DrawnOnce::removeFromIndex(std::uint32_t slot) {
  index_[slot] = 0;
  for (std::uint32_t next = (slot + 1) & indexMask_; index_[next] != 0; next = (next + 1) & indexMask_) {
    Stroke& stroke = strokes_[index_[next] - 1];
    // It may move to the hole unless its home lies after the hole, up to
    // its own slot (cyclically).
    if (((next - stroke.home) & indexMask_) >= ((next - slot) & indexMask_)) {
      index_[slot] = index_[next];
      index_[next] = 0;
      stroke.slot = slot;
      slot = next;
    }
  }
}

void DrawnOnce::evictOldest() {
  const std::uint32_t index = oldest_;
  Stroke& stroke = strokes_[index];
  removeFromIndex(stroke.slot);
  unlink(index);
  next_.line(stroke.pen, stroke.from, stroke.to);
  stroke.newer = freeList_;
  freeList_ = index;
}

void DrawnOnce::line(int pen, Point from, Point to) {
  const auto [a, b] = ordered(from, to);
  const std::uint32_t home = slotOf(a, b);
  std::uint32_t slot = 0;
  std::uint32_t index = find(a, b, home, slot);
  if (index != kNone) {
    unlink(index);
  } else {
    if (freeList_ == kNone && strokes_.size() == places_) {
      evictOldest();
      find(a, b, home, slot);  // the eviction may have moved the free slot
    }
    if (freeList_ != kNone) {
      index = freeList_;
      freeList_ = strokes_[index].newer;
    } else {
      index = static_cast<std::uint32_t>(strokes_.size());
      strokes_.emplace_back();
    }
    index_[slot] = index + 1;
    strokes_[index].home = home;
    strokes_[index].slot = slot;
  }
  Stroke& stroke = strokes_[index];
  stroke.from = from;
  stroke.to = to;
  stroke.pen = pen;
  append(index);
}

void DrawnOnce::label(const LabelRun& run) {
  flush();
  next_.label(run);
}

void DrawnOnce::flush() {
  while (oldest_ != kNone) evictOldest();
}

}  // namespace zchart::preview
