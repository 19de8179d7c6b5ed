// Each stroke drawn once, at its last drawing: what goes on, in what
// order, with which pen, and plain drawing beyond the table's reach.
#include "preview/drawn_once.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "recording_visitor.h"

namespace zchart::preview {
namespace {

struct Stroke {
  int pen;
  Point from, to;
};

std::vector<std::string> drawnOnce(const std::vector<Stroke>& strokes, std::size_t places = 64) {
  RecordingVisitor recorder;
  DrawnOnce once(recorder, places);
  for (const Stroke& stroke : strokes) once.line(stroke.pen, stroke.from, stroke.to);
  once.flush();
  return recorder.events;
}

TEST(DrawnOnce, EachStrokeOnceAtItsLastDrawing) {
  const Point a{0, 0}, b{2, 0}, c{2, 2};
  struct Case {
    std::string name;
    std::vector<Stroke> strokes;
    std::vector<std::string> drawn;
  };
  const std::vector<Case> cases = {
      {"pens 2, 3, 2 at one place show 2", {{2, a, b}, {3, a, b}, {2, a, b}}, {"2: 0 0 -> 2 0"}},
      {"pens 3, 2 show 2", {{3, a, b}, {2, a, b}}, {"2: 0 0 -> 2 0"}},
      {"what lies on top stays on top",
       {{2, a, b}, {3, b, c}, {2, a, b}},
       {"3: 2 0 -> 2 2", "2: 0 0 -> 2 0"}},
      {"the other way round is the same line", {{2, a, b}, {4, c, a}, {3, b, a}}, {"4: 2 2 -> 0 0", "3: 2 0 -> 0 0"}},
      {"-0 is 0", {{2, {-0.0, 0}, b}, {3, a, b}}, {"3: 0 0 -> 2 0"}},
      {"a dot and a line from it are apart", {{2, a, a}, {3, a, b}, {2, a, a}}, {"3: 0 0 -> 2 0", "2: 0 0 -> 0 0"}},
      {"lines a bit apart are apart", {{2, a, b}, {2, a, {2, 1e-12}}}, {"2: 0 0 -> 2 0", "2: 0 0 -> 2 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawnOnce(c.strokes), c.drawn);
  }
}

TEST(DrawnOnce, BeyondItsPlacesTheOldestGoesOnAndIsDrawnAgain) {
  // Four places: the fifth line sends the first on, which is then drawn
  // again at its last drawing.
  std::vector<Stroke> strokes;
  for (int i = 0; i < 5; ++i) strokes.push_back({2, {0, 0}, {1, static_cast<double>(i)}});
  strokes.push_back({3, {0, 0}, {1, 0}});
  strokes.push_back({3, {0, 0}, {1, 3}});
  EXPECT_EQ(drawnOnce(strokes, 4), (std::vector<std::string>{"2: 0 0 -> 1 0", "2: 0 0 -> 1 1", "2: 0 0 -> 1 2",
                                                              "2: 0 0 -> 1 4", "3: 0 0 -> 1 0", "3: 0 0 -> 1 3"}));
}

TEST(DrawnOnce, ManyStrokesThroughASmallTableKeepTheOrderOfTheirLastDrawings) {
  // Against a plain model: the last drawing of each line, in order, for a
  // table that holds them all; for one that holds one, the last of each run
  // of drawings of one line in a row.
  std::vector<Stroke> strokes;
  std::vector<std::string> lastDrawings, lastInARow;
  std::uint64_t state = 7;
  for (int i = 0; i < 5000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double x = static_cast<double>(state >> 58);  // 64 lines, each drawn often
    strokes.push_back({static_cast<int>(state >> 40 & 7) + 1, {x, 0}, {x, 1}});
  }
  const auto text = [](const Stroke& stroke) {
    return std::to_string(stroke.pen) + ": " + RecordingVisitor::point(stroke.from) + " -> " +
           RecordingVisitor::point(stroke.to);
  };
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    if (i + 1 == strokes.size() || strokes[i + 1].from != strokes[i].from) lastInARow.push_back(text(strokes[i]));
    bool drawnLater = false;
    for (std::size_t j = i + 1; j < strokes.size() && !drawnLater; ++j) drawnLater = strokes[j].from == strokes[i].from;
    if (!drawnLater) lastDrawings.push_back(text(strokes[i]));
  }
  EXPECT_EQ(drawnOnce(strokes, 64), lastDrawings);
  EXPECT_EQ(drawnOnce(strokes, 1), lastInARow);
  EXPECT_GT(lastInARow.size(), 4000u);
}

TEST(DrawnOnce, WhatGoesOnKeepsThePictureWhateverTheTableHolds) {
  // Each drawing's pen is its number, so that what goes on tells which
  // drawings it stands for. The picture is kept when they go on in the
  // order drawn, and each one left out is drawn again later.
  std::vector<Point> ends;
  std::uint64_t state = 11;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // 128 lines, half of them at a place no float holds, some drawn backwards.
    const auto x = static_cast<double>(state >> 57);
    ends.push_back({x, static_cast<int>(x) % 2 == 0 ? 1 : 0.1});
  }
  for (const std::size_t places : {1, 16, 64, 128, 256}) {
    SCOPED_TRACE(std::to_string(places) + " places");
    struct Drawn final : DrawingVisitor {
      void line(int pen, Point, Point) override { drawings.push_back(pen); }
      void label(const LabelRun&) override {}
      std::vector<int> drawings;
    } drawn;
    DrawnOnce once(drawn, places);
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (i % 3 == 0) {
        once.line(static_cast<int>(i), ends[i], {0, 0});
      } else {
        once.line(static_cast<int>(i), {0, 0}, ends[i]);
      }
    }
    once.flush();
    std::vector<bool> kept(ends.size(), false);
    for (std::size_t i = 0; i < drawn.drawings.size(); ++i) {
      if (i > 0) {
        ASSERT_LT(drawn.drawings[i - 1], drawn.drawings[i]);
      }
      kept[static_cast<std::size_t>(drawn.drawings[i])] = true;
    }
    bool laterKept[128] = {};
    for (std::size_t i = ends.size(); i-- > 0;) {
      const auto line = static_cast<std::size_t>(ends[i].x);
      if (!kept[i]) {
        ASSERT_TRUE(laterKept[line]) << "drawing " << i;
      }
      laterKept[line] = laterKept[line] || kept[i];
    }
    if (places >= 128) {
      EXPECT_EQ(drawn.drawings.size(), 128u);
    } else {
      EXPECT_GT(drawn.drawings.size(), 128u);
    }
  }
}

// Each stroke passed on as its pen and the bits of its ends, so that -0
// and ends a bit apart tell.
struct ExactRecorder final : DrawingVisitor {
  void line(int pen, Point from, Point to) override {
    std::string text = std::to_string(pen);
    for (const double value : {from.x, from.y, to.x, to.y}) {
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      text += ' ' + std::to_string(bits);
    }
    events.push_back(text);
  }
  void label(const LabelRun&) override { events.push_back("label"); }
  std::vector<std::string> events;
};

// The table as a plain list in the order of last drawings, its lines found
// by their ends in order (-0 as 0).
struct PlainModel {
  struct Waiting {
    int pen;
    Point from, to;
  };
  using Ends = std::array<double, 4>;
  static Ends endsOf(Point from, Point to) {
    Ends ends{from.x + 0.0, from.y + 0.0, to.x + 0.0, to.y + 0.0};
    if (std::tie(ends[2], ends[3]) < std::tie(ends[0], ends[1])) ends = {ends[2], ends[3], ends[0], ends[1]};
    return ends;
  }
  void line(int pen, Point from, Point to) {
    const Ends ends = endsOf(from, to);
    if (const auto found = where.find(ends); found != where.end()) {
      waiting.erase(found->second);
      where.erase(found);
    } else if (waiting.size() == places) {
      out.line(waiting.front().pen, waiting.front().from, waiting.front().to);
      where.erase(endsOf(waiting.front().from, waiting.front().to));
      waiting.pop_front();
    }
    waiting.push_back({pen, from, to});
    where[ends] = std::prev(waiting.end());
  }
  void flush() {
    for (const Waiting& w : waiting) out.line(w.pen, w.from, w.to);
    waiting.clear();
    where.clear();
  }
  std::size_t places;
  ExactRecorder out;
  std::list<Waiting> waiting;
  std::map<Ends, std::list<Waiting>::iterator> where;
};

TEST(DrawnOnce, PassesOnWhatAPlainListOfLastDrawingsWould) {
  // Lines among a few places drawn in any order, either way round, whole,
  // a tenth off (no float), a half off (a float), at -0 or as dots, often
  // on from the last, with labels between: through tables that hold them
  // all or a few, so that the oldest go on, freed places are taken again
  // and the order of drawings is squeezed often; and among many places,
  // drawn again from the lines before, through tables large enough to take
  // their lines in batches, one of them filled.
  struct Case {
    std::size_t places;
    int range;
    int linesALabel;
  };
  for (const Case& test : {Case{1, 6, 2000}, Case{2, 6, 2000}, Case{4, 6, 2000}, Case{16, 6, 2000},
                           Case{64, 6, 2000}, Case{512, 6, 2000}, Case{1 << 14, 300, 20000},
                           Case{1 << 14, 300, 1 << 30}, Case{1 << 16, 300, 20000}}) {
    const std::size_t places = test.places;
    SCOPED_TRACE(std::to_string(places) + " places");
    ExactRecorder recorder;
    DrawnOnce once(recorder, places);
    PlainModel model{places, {}, {}, {}};
    std::uint64_t state = places;
    const auto next = [&state](int range) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(range));
    };
    const auto coordinate = [&]() {
      const int value = next(test.range) - 2;
      switch (next(16)) {
        case 0: return value + 0.1;
        case 1: return value + 0.5;
        case 2:
        case 3: return value == 0 ? -0.0 : static_cast<double>(value);
        default: return static_cast<double>(value);
      }
    };
    Point lastEnd{0, -0.0};
    std::vector<std::array<Point, 2>> drawn;
    for (int i = 0; i < 30000; ++i) {
      if (next(test.linesALabel) == 0) {
        once.label(LabelRun{});
        model.flush();
        model.out.label(LabelRun{});
        continue;
      }
      if (!drawn.empty() && next(3) == 0) {
        // A line drawn before, either way round.
        const std::array<Point, 2>& again = drawn[static_cast<std::size_t>(next(static_cast<int>(drawn.size())))];
        const bool reversed = next(2) == 0;
        const int pen = next(3) + 1;
        once.line(pen, again[reversed], again[!reversed]);
        model.line(pen, again[reversed], again[!reversed]);
        continue;
      }
      // Often from where the last stroke ended, as along a path.
      const Point from = next(2) == 0 ? lastEnd : Point{coordinate(), coordinate()};
      const Point to = next(10) == 0 ? from : Point{coordinate(), coordinate()};
      drawn.push_back({from, to});
      lastEnd = to;
      const int pen = next(3) + 1;
      once.line(pen, from, to);
      model.line(pen, from, to);
      // What goes on goes on when the plain list sends it, so that a
      // picture that takes no more stops at the same stroke.
      ASSERT_EQ(recorder.events.size(), model.out.events.size()) << "line " << i;
    }
    once.flush();
    model.flush();
    ASSERT_EQ(recorder.events, model.out.events);
  }
}

// Polylines of five points, through tables that hold fewer lines than a
// rectangle, a few, or so many that they take their lines in batches: what
// their strokes one by one pass on, bit for bit, and when. Most are
// upright rectangles of whole corners, either way round; others have a
// corner at -0, a half or beyond 16 bits, are flat, are dots, or are not
// rectangles at all. Some are drawn again at once, by the same pen or
// another, or after a line, a label or another polyline; lines between
// them go on from their ends or draw a side again.
TEST(DrawnOnce, APolylineIsItsStrokes) {
  for (const std::size_t places : {std::size_t{1}, std::size_t{2}, std::size_t{16}, std::size_t{1} << 16}) {
    SCOPED_TRACE(places);
    ExactRecorder byLines, byPolylines;
    DrawnOnce lines(byLines, places), polylines(byPolylines, places);
    for (int i = 0; i < 12000; ++i) {
      double x = i * 7919 % 211 - 100, y = i * 1009 % 97 - 50;
      double width = i % 5 == 0 ? -2 : 2, height = i % 7 == 0 ? -2 : 2;
      switch (i % 23) {
        case 0: y = 0.5; break;
        case 1: x = -0.0; break;
        case 2: y = -0.0; break;
        case 3: x = 32767 - width; break;
        case 4: x = -32768; break;
        case 5: x = 1e6; break;
        case 6: width = 0; break;
        case 7: height = 0; break;
        case 8: width = height = 0; break;
        default: break;
      }
      Point corners[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}, {x, y}};
      if (i % 29 == 0) corners[4].y += 1;
      if (i % 31 == 0) corners[3].x += 1;
      if (i % 37 == 0) corners[4].x = -0.0 * corners[4].x;
      for (int again = 0; again < 1 + i % 3; ++again) {
        const int pen = 1 + (i + (i % 4 == 0 ? again : 0)) % 3;
        if (again > 0 && i % 17 == 0) {
          lines.line(pen, corners[2], corners[2]);
          polylines.line(pen, corners[2], corners[2]);
        }
        if (again > 0 && i % 19 == 0) {
          lines.label(LabelRun{});
          polylines.label(LabelRun{});
        }
        if (again > 0 && i % 7 == 3) {
          const Point path[] = {corners[2], corners[0], corners[1]};
          lines.line(pen, path[0], path[1]);
          lines.line(pen, path[1], path[2]);
          polylines.polyline(pen, path, 3);
        }
        for (int at = 1; at < 5; ++at) lines.line(pen, corners[at - 1], corners[at]);
        polylines.polyline(pen, corners, 5);
        ASSERT_EQ(byPolylines.events.size(), byLines.events.size()) << "polyline " << i;
      }
      const int pen = 1 + i % 3;
      if (i % 11 == 0) {
        const Point to{corners[4].x + 1, corners[4].y};
        lines.line(pen, corners[4], to);
        polylines.line(pen, corners[4], to);
      }
      if (i % 13 == 0) {
        // A side drawn again alone, the other way round, is the same line.
        lines.line(pen + 1, corners[1], corners[0]);
        polylines.line(pen + 1, corners[1], corners[0]);
      }
    }
    lines.flush();
    polylines.flush();
    EXPECT_EQ(byPolylines.events, byLines.events);
    // More lines than the small tables hold, and than the large one
    // takes one at a time.
    EXPECT_GT(byLines.events.size(), std::min(places, std::size_t{8192}));
  }
}

// A rectangle handed on as whole corners is the polyline of its corners,
// bit for bit and when it goes on: within 16 bits, at their ends, beyond
// them and at the ends of 32 bits, drawn again at once or not, a side of
// it drawn again alone or not, through
// tables that hold fewer lines than a rectangle, a few, or take them in
// batches.
TEST(DrawnOnce, AWholeRectangleIsItsPolyline) {
  constexpr std::int32_t kEdges[] = {32767, -32767, 32768, -32768, 1 << 20, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
  for (const std::size_t places : {std::size_t{2}, std::size_t{16}, std::size_t{1} << 16}) {
    SCOPED_TRACE(places);
    ExactRecorder byPolylines, byRectangles;
    DrawnOnce polylines(byPolylines, places), rectangles(byRectangles, places);
    std::int32_t corners[4] = {};
    for (int i = 0; i < 30000; ++i) {
      if (i % 3 != 0) {
        for (int at = 0; at < 4; ++at) corners[at] = (i * 7919 + at * 104729) % 301 - 150;
        if (i % 7 == 0) corners[i % 4] = kEdges[i / 7 % std::size(kEdges)];
        if (i % 11 == 0) corners[2] = corners[0];
      }
      const int pen = 1 + i % 2;
      const Point a{static_cast<double>(corners[0]), static_cast<double>(corners[1])};
      const Point c{static_cast<double>(corners[2]), static_cast<double>(corners[3])};
      const Point path[] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
      polylines.polyline(pen, path, 5);
      rectangles.wholeRectangle(pen, corners[0], corners[1], corners[2], corners[3]);
      if (i % 5 == 0) {
        // A side drawn again alone is the same line.
        polylines.line(pen + 1, path[1], path[0]);
        rectangles.line(pen + 1, path[1], path[0]);
      }
      ASSERT_EQ(byRectangles.events.size(), byPolylines.events.size()) << "rectangle " << i;
    }
    // After a line, one that differs from the last rectangle only in a
    // corner at the ends of 32 bits is new.
    const auto both = [&](std::int32_t x0) {
      const Point a{static_cast<double>(x0), 2}, c{3, 4};
      const Point path[] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
      polylines.polyline(1, path, 5);
      rectangles.wholeRectangle(1, x0, 2, 3, 4);
    };
    both(1);
    polylines.line(1, {5, 5}, {6, 6});
    rectangles.line(1, {5, 5}, {6, 6});
    both(std::numeric_limits<std::int32_t>::min());
    polylines.flush();
    rectangles.flush();
    EXPECT_EQ(byRectangles.events, byPolylines.events);
  }
}

// Rectangles that fill a table taking its lines in batches, many drawn
// again after others: what their sides drawn one by one pass on, and when,
// as the oldest go on.
TEST(DrawnOnce, RectanglesThroughAFilledTableAreTheirSides) {
  constexpr std::size_t kPlaces = std::size_t{1} << 14;
  ExactRecorder bySides, byRectangles;
  DrawnOnce sides(bySides, kPlaces), rectangles(byRectangles, kPlaces);
  std::vector<std::array<std::int32_t, 4>> drawn;
  std::uint64_t state = 1;
  for (int i = 0; i < 40000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::array<std::int32_t, 4> corners;
    if (i % 3 == 0 && !drawn.empty()) {
      // Drawn again, from among the last rectangles or long ago.
      corners = drawn[drawn.size() - 1 - (state >> 33) % std::min<std::size_t>(drawn.size(), i % 2 == 0 ? 64 : 20000)];
    } else {
      const auto x = static_cast<std::int32_t>((state >> 40) % 2001) - 1000;
      const auto y = static_cast<std::int32_t>((state >> 20) % 2001) - 1000;
      const std::int32_t width = (state & 1) != 0 ? 2 : -2, height = (state & 2) != 0 ? 3 : -3;
      corners = {x, y, x + width, y + height};
      drawn.push_back(corners);
    }
    const int pen = 1 + i % 3;
    const auto [x0, y0, x1, y1] = corners;
    const auto at = [](std::int32_t x, std::int32_t y) {
      return Point{static_cast<double>(x), static_cast<double>(y)};
    };
    const Point path[] = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), at(x0, y0)};
    for (int side = 1; side < 5; ++side) sides.line(pen, path[side - 1], path[side]);
    rectangles.wholeRectangle(pen, x0, y0, x1, y1);
    ASSERT_EQ(byRectangles.events.size(), bySides.events.size()) << "rectangle " << i;
  }
  sides.flush();
  rectangles.flush();
  EXPECT_EQ(byRectangles.events, bySides.events);
  EXPECT_GT(bySides.events.size(), 2 * kPlaces);
}

// Rectangles on a small grid, so that most of their sides are sides of
// others too, drawn from any corner, flat now and then, as whole corners
// or as polylines, with sides and other lines drawn alone between them (a
// side at -0, a line no float holds) and labels now and then: against the
// plain list of their sides' last drawings, bit for bit and when, through
// tables that hold fewer lines than a rectangle, that fill and send the
// oldest on, and that know as many rectangles as they can.
TEST(DrawnOnce, RectanglesSharingSidesAreTheirSides) {
  struct Case {
    std::size_t places;
    int range;
    int drawingsALabel;
  };
  for (const Case& test : {Case{2, 4, 64}, Case{16, 4, 64}, Case{64, 6, 64}, Case{1 << 10, 30, 4000},
                           Case{1 << 12, 60, 20000}, Case{1 << 14, 60, 20000}}) {
    SCOPED_TRACE(std::to_string(test.places) + " places");
    ExactRecorder recorder;
    DrawnOnce once(recorder, test.places);
    PlainModel model{test.places, {}, {}, {}};
    std::uint64_t state = test.places;
    const auto next = [&state](int range) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(range));
    };
    const auto at = [](std::int32_t x, std::int32_t y) {
      return Point{static_cast<double>(x), static_cast<double>(y)};
    };
    std::array<Point, 5> last{};
    bool sentOnEarly = false;
    for (int i = 0; i < 40000; ++i) {
      const int pen = next(3) + 1;
      const int what = next(64);
      const std::size_t before = model.out.events.size();
      const bool label = next(test.drawingsALabel) == 0;
      if (label) {
        once.label(LabelRun{});
        model.flush();
        model.out.label(LabelRun{});
      } else if (what < 7) {
        // A side of the last rectangle alone, either way round, or a line
        // from one of its corners.
        const std::size_t side = static_cast<std::size_t>(next(4));
        Point from = last[side], to = what < 5 ? last[side + 1] : Point{last[side].x + 0.1, last[side].y};
        if (what == 3) std::swap(from, to);
        if (what == 4 && from.x == 0) from.x = -0.0;
        once.line(pen, from, to);
        model.line(pen, from, to);
      } else {
        const std::int32_t x0 = next(test.range) - test.range / 2, y0 = next(test.range) - test.range / 2;
        const int size = next(16);
        const std::int32_t x1 = x0 + (size == 0 ? 0 : size < 8 ? 2 : -2), y1 = y0 + (size == 1 ? 0 : size % 2 == 0 ? 2 : -3);
        last = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), at(x0, y0)};
        if (next(2) == 0) {
          once.wholeRectangle(pen, x0, y0, x1, y1);
        } else {
          once.polyline(pen, last.data(), last.size());
        }
        for (std::size_t side = 0; side < 4; ++side) model.line(pen, last[side], last[side + 1]);
      }
      sentOnEarly = sentOnEarly || (!label && model.out.events.size() > before);
      ASSERT_EQ(recorder.events.size(), model.out.events.size()) << "drawing " << i;
    }
    once.flush();
    model.flush();
    ASSERT_EQ(recorder.events, model.out.events);
    // All sent their oldest on, but for the largest.
    EXPECT_EQ(sentOnEarly, test.places < (1 << 14));
  }
}

TEST(DrawnOnce, ALabelLiesOverWhatWasDrawnBeforeIt) {
  RecordingVisitor recorder;
  DrawnOnce once(recorder);
  once.line(2, {0, 0}, {1, 0});
  LabelRun run;
  run.text = "x";
  run.characters = 1;
  run.width = run.height = 1;
  once.label(run);
  once.line(2, {0, 0}, {1, 0});
  once.flush();
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[0], "2: 0 0 -> 1 0");
  EXPECT_EQ(recorder.events[2], "2: 0 0 -> 1 0");
}

}  // namespace
}  // namespace zchart::preview
