// The SVG writer: the document it streams, the runs of one pen as one
// path, labels, the size field in each layout, and its numbers.
#include "preview/svg_writer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "preview/svg_conversion.h"
#include "support/memory_streams.h"
#include "svg_check.h"
#include "string_patcher.h"

namespace {

using zchart::MemorySink;
using zchart::MemorySource;
using zchart::preview::Extent;
using zchart::preview::formatNumber;
using zchart::preview::LabelRun;
using zchart::preview::Layout;
using zchart::preview::Point;
using zchart::preview::StringPatcher;
using zchart::preview::SvgWriter;
using zchart::preview::ViewGeometry;

// The part between the opening <g ...> of the body and its </g>.
std::string bodyOf(const std::string& svg) {
  const std::size_t start = svg.find(">\n", svg.find("<g ")) + 2;
  return svg.substr(start, svg.rfind("</g>") - start);
}

TEST(SvgWriter, RunsOfOnePenFormOnePath) {
  std::string svg;
  MemorySink sink(svg);
  SvgWriter writer(sink, Layout::Placeholder);
  writer.line(1, {0, 0}, {10, 0});
  writer.line(1, {10, 0}, {10, 10});  // continues the stroke
  writer.line(1, {20, 20}, {30, 20});  // a new subpath of the same path
  writer.line(2, {30, 20}, {30, 30});  // another pen: another path
  writer.line(2, {5, 5}, {5, 5});      // a dot
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(bodyOf(svg),
            "<path stroke=\"#000000\" d=\"M0 0L10 0 10 -10\nM20 -20L30 -20\"/>\n"
            "<path stroke=\"#a53500\" d=\"M30 -20L30 -30\nM5 -5L5 -5\"/>\n");
  // Well-formed even before the patch: the blank field is white space
  // between attributes.
  EXPECT_EQ(zchart::preview::checkSvg(svg), "");
  EXPECT_EQ(svg.substr(SvgWriter::kSizeFieldOffset, SvgWriter::kSizeFieldWidth + 2),
            std::string(SvgWriter::kSizeFieldWidth, ' ') + ">\n");
}

// A polyline is its strokes one by one, up to the size limit and the
// breaks of long lines, whatever path is open before it: bytes and extent.
// Among them upright rectangles, as marks are drawn, of corners whole or
// not, at -0, at the edges of the table of texts, flat, either way round,
// some going on from where the last stroke ended.
TEST(SvgWriter, PolylineWritesWhatItsStrokesWrite) {
  // A rectangle as its four strokes, as a polyline or, where its corners
  // are whole and none is -0, as a whole rectangle.
  enum class As { kLines, kPolylines, kWholeRectangles };
  const auto write = [](std::uint64_t limit, As as) {
    const bool asPolylines = as != As::kLines;
    std::string svg;
    MemorySink sink(svg);
    zchart::preview::PictureSettings settings;
    settings.maxBytes = limit;
    SvgWriter writer(sink, Layout::Known, {}, settings);
    std::vector<Extent> extents;
    for (int i = 0; i < 1500; ++i) {
      const Point corners[] = {{i % 7 * 1.5, 2}, {4, -0.0}, {4, i % 5 * 1e5}, {i % 7 * 1.5, 2}, {i % 3 * 1.0, 2}};
      const int pen = i % 4 == 0 ? 2 : 1;
      if (i % 3 == 0) writer.line(pen, {0, 0}, corners[0]);
      if (asPolylines) {
        writer.polyline(pen, corners, i % 6);
      } else {
        for (int at = 1; at < i % 6; ++at) writer.line(pen, corners[at - 1], corners[at]);
      }
      constexpr double kPlaces[] = {0, -0.0, 3, -1023, 1023, 1024, -1024, 2.5, -7, 1e6};
      const double x = kPlaces[i % 10], y = kPlaces[i / 10 % 10];
      const double width = i % 4 == 0 ? 0 : (i % 3 - 1) * 2.0, height = i % 7 == 0 ? 0 : (i % 5 - 2) * 1.0;
      const Point rectangle[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}, {x, y}};
      const int rectanglePen = i % 9 == 0 ? 3 : 1;
      if (i % 4 == 1) writer.line(rectanglePen, {5, 5}, {x + 0.0, y});
      // Drawn again at once, a rectangle goes on from its own last corner
      // along one path, through its breaks of lines.
      const auto whole = [](double value) {
        return value == static_cast<std::int32_t>(value) && !(value == 0 && std::signbit(value));
      };
      const bool wholeCorners = whole(x) && whole(y) && whole(x + width) && whole(y + height);
      for (int again = i % 8 == 3 ? 4 : 1; again > 0; --again) {
        if (as == As::kWholeRectangles && wholeCorners) {
          writer.wholeRectangle(rectanglePen, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                static_cast<std::int32_t>(x + width), static_cast<std::int32_t>(y + height));
        } else if (asPolylines) {
          writer.polyline(rectanglePen, rectangle, 5);
        } else {
          for (int at = 1; at < 5; ++at) writer.line(rectanglePen, rectangle[at - 1], rectangle[at]);
        }
      }
      extents.push_back(writer.extent());
    }
    EXPECT_TRUE(writer.finish());
    return std::make_tuple(svg, writer.full(), extents);
  };
  // Limits a few bytes apart, so that some fall within a rectangle.
  std::vector<std::uint64_t> limits = {0, SvgWriter::kSmallestLimit, SvgWriter::kSmallestLimit + 12347};
  for (std::uint64_t limit = SvgWriter::kSmallestLimit + 3000; limit < SvgWriter::kSmallestLimit + 3400; limit += 13) {
    limits.push_back(limit);
  }
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE(limit);
    const auto strokes = write(limit, As::kLines);
    EXPECT_EQ(write(limit, As::kPolylines), strokes);
    EXPECT_EQ(write(limit, As::kWholeRectangles), strokes);
    EXPECT_EQ(std::get<1>(strokes), limit != 0);
  }
}

// Whole numbers are written from a table, by pairs of digits or by the
// general writer, by their magnitude: each as std::to_string writes it.
TEST(SvgWriter, WholeNumbersAreWrittenAsToStringWritesThem) {
  for (int value = -10001; value <= 10001; ++value) {
    ASSERT_EQ(formatNumber(value), std::to_string(value));
  }
}

TEST(SvgWriter, PointsAreWrittenAsTheirNumbersAre) {
  // Around the whole coordinates written two digits at a time, each
  // coordinate of a pair on either side.
  const double values[] = {-10000.5, -10000, -9999, -100, -10, -0.0, 0,     7,
                           99,       100,    999,   1000, 9999, 9999.9996, 10000, 2.5e9};
  for (const double x : values) {
    for (const double y : values) {
      std::string svg;
      MemorySink sink(svg);
      SvgWriter writer(sink, Layout::Placeholder);
      writer.line(1, {x, y}, {y, x});
      ASSERT_TRUE(writer.finish());
      EXPECT_EQ(bodyOf(svg), "<path stroke=\"#000000\" d=\"M" + formatNumber(x) + " " + formatNumber(-y) + "L" +
                                 formatNumber(y) + " " + formatNumber(-x) + "\"/>\n")
          << x << " " << y;
    }
  }
}

TEST(SvgWriter, LongStrokesBreakTheirLines) {
  std::string svg;
  MemorySink sink(svg);
  SvgWriter writer(sink, Layout::Known);
  Point from{0, 0};
  for (int i = 1; i <= 25; ++i) {
    const Point to{static_cast<double>(i), 0};
    writer.line(1, from, to);
    from = to;
  }
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(bodyOf(svg),
            "<path stroke=\"#000000\" d=\"M0 0L1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0\n"
            "12 0 13 0 14 0 15 0 16 0 17 0 18 0 19 0 20 0 21 0 22 0 23 0\n24 0 25 0\"/>\n");
}

TEST(SvgWriter, LabelIsTextInItsCellsAndEndsThePath) {
  std::string svg;
  MemorySink sink(svg);
  SvgWriter writer(sink, Layout::Known);
  writer.line(3, {0, 0}, {1, 1});
  LabelRun run;
  run.pen = 3;
  run.origin = {-100, -130};
  run.width = 2;
  run.height = 2.1;
  run.text = "    A&b<c>";
  run.characters = 10;
  writer.label(run);
  writer.line(3, {1, 1}, {2, 2});
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(bodyOf(svg),
            "<path stroke=\"#00a46e\" d=\"M0 0L1 -1\"/>\n"
            "<text xml:space=\"preserve\" x=\"-100\" y=\"130\" font-size=\"3\" textLength=\"30\" "
            "lengthAdjust=\"spacingAndGlyphs\" fill=\"#00a46e\">    A&amp;b&lt;c&gt;</text>\n"
            "<path stroke=\"#00a46e\" d=\"M1 -1L2 -2\"/>\n");
}

// glibc's own Latin-1 to UTF-8, as the reference for the label bytes.
std::string latin1ToUtf8(char byte) {
  const iconv_t converter = iconv_open("UTF-8", "ISO-8859-1");
  char in[1] = {byte};
  char out[4] = {};
  char* inAt = in;
  char* outAt = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  return std::string(out, static_cast<std::size_t>(outAt - out));
}

TEST(SvgWriter, EveryLabelByteIsACharacterInWellFormedText) {
#ifdef ZCHART_EMULATOR
  GTEST_SKIP() << "the cross sysroot has no gconv modules, so iconv gives no reference";
#endif
  // All bytes but ETX (the terminator) and CR, LF, BS (which move the pen).
  std::string plot = "SR.02,.03;LB";
  std::string expected;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    if (value == 0x03 || byte == '\r' || byte == '\n' || byte == '\b') continue;
    plot += byte;
    const bool control = value < 0x20 || (value >= 0x7F && value < 0xA0);
    expected += control ? "\uFFFD" : latin1ToUtf8(byte);
  }
  plot += "\x03";
  std::string svg;
  MemorySource source(plot);
  MemorySink sink(svg);
  ASSERT_FALSE(zchart::preview::convertNested(source, sink).writeFailed);
  std::vector<zchart::preview::SvgElement> drawn;
  ASSERT_EQ(zchart::preview::checkSvg(svg, nullptr, &drawn), "");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, expected);
  EXPECT_EQ(drawn[0].attributes["textLength"], "756");  // 252 cells of 3
}

TEST(SvgWriter, TurnedLabelIsRotatedAboutItsOrigin) {
  std::string svg;
  MemorySink sink(svg);
  SvgWriter writer(sink, Layout::Known);
  LabelRun run;
  run.pen = 1;
  run.origin = {104, -1};
  run.direction = {0, 1};
  run.width = 2;
  run.height = 2.1;
  run.text = "8";
  run.characters = 1;
  writer.label(run);
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(bodyOf(svg),
            "<text xml:space=\"preserve\" x=\"104\" y=\"1\" font-size=\"3\" textLength=\"3\" "
            "lengthAdjust=\"spacingAndGlyphs\" fill=\"#000000\" transform=\"rotate(-90 104 1)\">8</text>\n");
}

TEST(SvgWriter, PatchedPlaceholderEqualsTheKnownLayout) {
  const std::string plot = "IN;SP1;SR.02,.03;PU0,0;CI100;PU-104,-1;LB0\x03;SP4;PU-56,18;ER2,2\r\n";
  std::string patched;
  {
    MemorySource source(plot);
    MemorySink sink(patched);
    StringPatcher patcher(patched);
    const auto outcome = zchart::preview::convertPatching(source, sink, patcher);
    EXPECT_FALSE(outcome.writeFailed);
  }
  zchart::preview::ReadReport report;
  MemorySource first(plot);
  const Extent extent = zchart::preview::measure(first, report);
  std::string known;
  {
    MemorySource second(plot);
    MemorySink sink(known);
    EXPECT_FALSE(zchart::preview::convertKnowing(second, sink, extent).writeFailed);
  }
  EXPECT_EQ(patched, known);
  zchart::preview::SvgSummary summary;
  EXPECT_EQ(zchart::preview::checkSvg(patched, &summary), "");
  EXPECT_EQ(summary.paths, 2u);
  EXPECT_EQ(summary.texts, 1u);
  EXPECT_EQ(patched.substr(SvgWriter::kSizeFieldOffset, SvgWriter::kSizeFieldWidth),
            SvgWriter::sizeField(extent));
  EXPECT_EQ(patched.substr(0, SvgWriter::kSizeFieldOffset),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ");
}

TEST(SvgWriter, NestedLayoutPutsTheViewBoxLast) {
  std::string svg;
  MemorySink sink(svg);
  SvgWriter writer(sink, Layout::Nested);
  writer.line(1, {-100, -100}, {100, 100});
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(svg,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "version=\"1.1\">\n<defs>\n"
            "<g id=\"plot\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
            "font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\">\n"
            "<path stroke=\"#000000\" d=\"M-100 100L100 -100\"/>\n"
            "</g>\n</defs>\n"
            "<svg viewBox=\"-104 -104 208 208\" width=\"100%\" height=\"100%\">\n"
            "<rect x=\"-1e11\" y=\"-1e11\" width=\"2e11\" height=\"2e11\" fill=\"#ffffff\"/>\n"
            "<use xlink:href=\"#plot\" stroke-width=\"0.416\"/>\n</svg>\n</svg>\n");
  EXPECT_EQ(zchart::preview::checkSvg(svg), "");
}

TEST(SvgWriter, SizeFieldOfTheChart) {
  Extent extent;
  extent.add(Point{-105, -143});
  extent.add(Point{120, 104.5});
  std::string expected = "width=\"731\" height=\"800\" viewBox=\"-109.95 -109.45 234.9 257.4\" stroke-width=\"0.515\"";
  expected.resize(SvgWriter::kSizeFieldWidth, ' ');
  EXPECT_EQ(SvgWriter::sizeField(extent), expected);
}

TEST(SvgWriter, SizeFieldKeepsItsWidthAtTheExtremes) {
  for (const double reach : {0.0, 1e-9, 1.0, 123456.789, 1e9, 1e10, 1e12}) {
    Extent extent;
    extent.add(Point{-reach, -reach / 3});
    extent.add(Point{reach / 7, reach});
    const std::string field = SvgWriter::sizeField(extent);
    EXPECT_EQ(field.size(), SvgWriter::kSizeFieldWidth);
    EXPECT_EQ(field.back(), ' ') << field;  // nothing was cut off
  }
}

TEST(SvgWriter, GeometryOfNothingIsASmallSquare) {
  const ViewGeometry geometry = ViewGeometry::of(Extent{});
  EXPECT_EQ(geometry.minX, -2);
  EXPECT_EQ(geometry.width, 4);
  EXPECT_EQ(geometry.pixelWidth, 800);
  EXPECT_EQ(geometry.pixelHeight, 800);
}

TEST(SvgWriter, GeometryOfALineKeepsOnePixelAndAMargin) {
  Extent extent;
  extent.add(Point{0, 0});
  extent.add(Point{1000, 0});
  const ViewGeometry geometry = ViewGeometry::of(extent);
  EXPECT_EQ(geometry.minX, -20);
  EXPECT_EQ(geometry.minY, -20);
  EXPECT_EQ(geometry.width, 1040);
  EXPECT_EQ(geometry.height, 40);
  EXPECT_EQ(geometry.pixelWidth, 800);
  EXPECT_EQ(geometry.pixelHeight, 31);
  EXPECT_DOUBLE_EQ(geometry.strokeWidth, 2.08);
}

TEST(SvgWriter, Numbers) {
  EXPECT_EQ(formatNumber(0), "0");
  EXPECT_EQ(formatNumber(-0.0), "0");
  EXPECT_EQ(formatNumber(-0.0004), "0");
  EXPECT_EQ(formatNumber(66.7), "66.7");
  EXPECT_EQ(formatNumber(-22.5), "-22.5");
  EXPECT_EQ(formatNumber(99.61946980917455), "99.619");
  EXPECT_EQ(formatNumber(1e9), "1000000000");
  EXPECT_EQ(formatNumber(0.0005), "0.001");  // to nearest, halves away from zero in binary terms
  EXPECT_EQ(formatNumber(1e300), "1000000000000000");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "0");
}

// printf's exact rounding, trimmed as SVG numbers are written.
std::string printfThousandths(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string trimmed = text;
  while (trimmed.back() == '0') trimmed.pop_back();
  if (trimmed.back() == '.') trimmed.pop_back();
  return trimmed == "-0" ? "0" : trimmed;
}

TEST(SvgWriter, NumbersRoundAsPrintfDoes) {
  std::mt19937_64 random(1);
  std::vector<double> values = {0.0005, 0.0015, 1.0005, -2.0015, 123.4565, 999999.9995, 1e6 - 0.0005,
                                1e6 + 0.0005, 66.7, -22.5, 0.1 + 0.2, 4503599627370495.5,
                                0.0625, -0.1875, 1.0625, 12345.0625,  // exact halves: to even
                                -0.0, 999999, -999999, 1e6, -1e6};
  for (int i = 0; i < 100000; ++i) {
    const double scale = std::pow(10.0, static_cast<double>(random() % 16) - 4);
    values.push_back((static_cast<double>(random() >> 11) / 9007199254740992.0 - 0.5) * scale);
    // Halves of a thousandth and their neighbours, where rounding is hardest.
    const double half = (static_cast<double>(random() % 2000000000) - 1e9 + 0.5) / 1000;
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e300));
    // Whole numbers, on both sides of 1e6, written without the rounding.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 4000000) - 2000000));
  }
  // Every whole number around those written two digits at a time.
  for (int whole = -10050; whole <= 10050; ++whole) values.push_back(whole);
  for (const double value : values) {
    if (std::fabs(value) > 1e15) continue;
    ASSERT_EQ(formatNumber(value), printfThousandths(value)) << std::hexfloat << value;
  }
}

// Linear-light sRGB of a "#rrggbb" colour.
struct LinearRgb {
  double red, green, blue;
};

LinearRgb linearOf(std::string_view colour) {
  const auto channel = [colour](std::size_t at) {
    const double value = std::stoi(std::string(colour.substr(at, 2)), nullptr, 16) / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return {channel(1), channel(3), channel(5)};
}

// WCAG 2's contrast ratio against white paper.
double contrastOnWhite(const LinearRgb& c) {
  const double luminance = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
  return 1.05 / (luminance + 0.05);
}

// CIE L*a*b* (D65), for colour differences as the eye sees them.
std::array<double, 3> labOf(const LinearRgb& c) {
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 24389 / 27 / 116 + 16.0 / 116; };
  const double x = (0.4124 * c.red + 0.3576 * c.green + 0.1805 * c.blue) / 0.95047;
  const double y = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
  const double z = (0.0193 * c.red + 0.1192 * c.green + 0.9505 * c.blue) / 1.08883;
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// How a protanope or deuteranope sees a colour (Vienot, Brettel and
// Mollon, 1999): red and green merge into one share of each, in linear sRGB.
struct Dichromacy {
  double redShare;
  double blueFromRedLessGreen;

  LinearRgb sees(const LinearRgb& c) const {
    const double merged = std::clamp(redShare * c.red + (1 - redShare) * c.green, 0.0, 1.0);
    return {merged, merged, std::clamp(c.blue + blueFromRedLessGreen * (c.red - c.green), 0.0, 1.0)};
  }
};

constexpr Dichromacy kProtanopia{0.11238, 0.00401};
constexpr Dichromacy kDeuteranopia{0.29275, -0.02234};

double differenceOf(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(SvgWriter, EightPensReadOnWhiteAndStayApartForCommonColourBlindness) {
  EXPECT_EQ(SvgWriter::penColour(1), "#000000");  // the chart's pen
  for (int pen = 1; pen <= 8; ++pen) {
    SCOPED_TRACE("pen " + std::to_string(pen));
    const std::string_view colour = SvgWriter::penColour(pen);
    ASSERT_EQ(colour.size(), 7u);
    EXPECT_GE(contrastOnWhite(linearOf(colour)), 3.0);
    for (int other = pen + 1; other <= 8; ++other) {
      SCOPED_TRACE("and pen " + std::to_string(other));
      const LinearRgb a = linearOf(colour);
      const LinearRgb b = linearOf(SvgWriter::penColour(other));
      // CIE76 differences: 2.3 is just noticeable; these are far apart.
      EXPECT_GE(differenceOf(labOf(a), labOf(b)), 30);
      for (const Dichromacy& vision : {kProtanopia, kDeuteranopia}) {
        EXPECT_GE(differenceOf(labOf(vision.sees(a)), labOf(vision.sees(b))), 15);
      }
    }
  }
  // Any other pen is grey, apart from the eight.
  EXPECT_EQ(SvgWriter::penColour(9), "#808080");
  EXPECT_EQ(SvgWriter::penColour(-3), "#808080");
}

TEST(SvgWriter, WriteFailureIsReported) {
  std::string svg;
  MemorySink sink(svg, true);
  SvgWriter writer(sink, Layout::Known);
  writer.line(1, {0, 0}, {1, 1});
  EXPECT_FALSE(writer.finish());
}

TEST(SvgWriter, FailedBodyIsNotPatched) {
  std::string svg;
  MemorySink sink(svg, true);
  StringPatcher patcher(svg);
  MemorySource source("PD1,1;");
  EXPECT_TRUE(zchart::preview::convertPatching(source, sink, patcher).writeFailed);
  EXPECT_EQ(svg, "");
}

TEST(SvgWriter, PlotThatCannotBeReadStillGivesAWholeDocument) {
  std::string svg;
  MemorySink sink(svg);
  StringPatcher patcher(svg);
  MemorySource source("SP1;PD1,1;LB<&", 64 * 1024, true);
  const auto outcome = zchart::preview::convertPatching(source, sink, patcher);
  EXPECT_TRUE(outcome.read.readFailed);
  EXPECT_FALSE(outcome.writeFailed);
  zchart::preview::SvgSummary summary;
  EXPECT_EQ(zchart::preview::checkSvg(svg, &summary), "");
  EXPECT_NE(svg.find(">&lt;&amp;</text>"), std::string::npos);
  EXPECT_EQ(summary.comments, std::vector<std::string>{" incomplete: the plot could not be read to its end "});
}

}  // namespace
