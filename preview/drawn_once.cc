#include "preview/drawn_once.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace zchart::preview {

namespace {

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

// Whether `value` is a float exactly (every whole number of plot units is).
bool isFloat(double value) {
  return std::fabs(value) <= std::numeric_limits<float>::max() && static_cast<double>(static_cast<float>(value)) == value;
}

}  // namespace

DrawnOnce::DrawnOnce(DrawingVisitor& next, std::size_t places)
    : next_(next),
      places_(std::bit_ceil(std::max<std::size_t>(places, 1))),
      index_(2 * places_, 0),
      indexMask_(static_cast<std::uint32_t>(index_.size() - 1)) {
  // Taken as strokes come, so that a small plot touches little memory.
  strokes_.reserve(places_);
}

std::uint32_t DrawnOnce::slotOf(const Line& line) const {
  std::uint64_t hash = 0;
  for (const double value : {line.a.x, line.a.y, line.b.x, line.b.y}) hash = mix(hash, bitsOf(value));
  return static_cast<std::uint32_t>(hash) & indexMask_;
}

DrawnOnce::Line DrawnOnce::lineOf(std::uint32_t index) const {
  const Stroke& stroke = strokes_[index];
  if ((stroke.newer & kFlag) != 0) {
    const std::array<double, 4>& ends = wideEnds_[index];
    return {{ends[0], ends[1]}, {ends[2], ends[3]}};
  }
  return {{stroke.ends[0], stroke.ends[1]}, {stroke.ends[2], stroke.ends[3]}};
}

void DrawnOnce::store(std::uint32_t index, const Line& line, bool reversed, int pen) {
  Stroke& stroke = strokes_[index];
  stroke.pen = pen;
  stroke.older = reversed ? stroke.older | kFlag : stroke.older & ~kFlag;
  if (isFloat(line.a.x) && isFloat(line.a.y) && isFloat(line.b.x) && isFloat(line.b.y)) {
    stroke.ends[0] = static_cast<float>(line.a.x);
    stroke.ends[1] = static_cast<float>(line.a.y);
    stroke.ends[2] = static_cast<float>(line.b.x);
    stroke.ends[3] = static_cast<float>(line.b.y);
    stroke.newer &= ~kFlag;
    return;
  }
  if (wideEnds_.size() <= index) wideEnds_.resize(index + 1);
  wideEnds_[index] = {line.a.x, line.a.y, line.b.x, line.b.y};
  stroke.newer |= kFlag;
}

std::uint32_t DrawnOnce::find(const Line& line, std::uint32_t& slot) const {
  for (slot = slotOf(line); index_[slot] != 0; slot = (slot + 1) & indexMask_) {
    const Line stored = lineOf(index_[slot] - 1);
    if (same(stored.a, line.a) && same(stored.b, line.b)) return index_[slot] - 1;
  }
  return kNone;
}

void DrawnOnce::unlink(std::uint32_t index) {
  const Stroke& stroke = strokes_[index];
  const std::uint32_t older = link(stroke.older);
  const std::uint32_t newer = link(stroke.newer);
  if (older == kNone) {
    oldest_ = newer;
  } else {
    setLink(strokes_[older].newer, newer);
  }
  if (newer == kNone) {
    newest_ = older;
  } else {
    setLink(strokes_[newer].older, older);
  }
}

void DrawnOnce::append(std::uint32_t index) {
  Stroke& stroke = strokes_[index];
  setLink(stroke.older, newest_);
  setLink(stroke.newer, kNone);
  if (newest_ == kNone) {
    oldest_ = index;
  } else {
    setLink(strokes_[newest_].newer, index);
  }
  newest_ = index;
}

// Backward-shift deletion keeps every probe sequence unbroken.
void DrawnOnce::removeFromIndex(std::uint32_t slot) {
  index_[slot] = 0;
  for (std::uint32_t next = (slot + 1) & indexMask_; index_[next] != 0; next = (next + 1) & indexMask_) {
    const std::uint32_t home = slotOf(lineOf(index_[next] - 1));
    // It may move to the hole unless its home lies after the hole, up to
    // its own slot (cyclically).
    if (((next - home) & indexMask_) >= ((next - slot) & indexMask_)) {
      index_[slot] = index_[next];
      index_[next] = 0;
      slot = next;
    }
  }
}

void DrawnOnce::evictOldest() {
  const std::uint32_t index = oldest_;
  const Line line = lineOf(index);
  std::uint32_t slot = 0;
  find(line, slot);
  removeFromIndex(slot);
  unlink(index);
  const Stroke& stroke = strokes_[index];
  if ((stroke.older & kFlag) != 0) {
    next_.line(stroke.pen, line.b, line.a);
  } else {
    next_.line(stroke.pen, line.a, line.b);
  }
  setLink(strokes_[index].newer, freeList_);
  freeList_ = index;
}

void DrawnOnce::line(int pen, Point from, Point to) {
  const bool reversed = std::tie(to.x, to.y) < std::tie(from.x, from.y);
  const Line line = reversed ? Line{to, from} : Line{from, to};
  std::uint32_t slot = 0;
  std::uint32_t index = find(line, slot);
  if (index != kNone) {
    unlink(index);
  } else {
    if (freeList_ == kNone && strokes_.size() == places_) {
      evictOldest();
      find(line, slot);  // the eviction may have moved the free slot
    }
    if (freeList_ != kNone) {
      index = freeList_;
      freeList_ = link(strokes_[index].newer);
    } else {
      index = static_cast<std::uint32_t>(strokes_.size());
      strokes_.emplace_back();
    }
    index_[slot] = index + 1;
  }
  store(index, line, reversed, pen);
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
