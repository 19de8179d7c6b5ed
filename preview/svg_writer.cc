#include "preview/svg_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "preview/xml_text.h"

namespace zchart::preview {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kRootStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ";
constexpr std::string_view kNestedRootStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "version=\"1.1\">\n";
// White paper under everything, larger than any drawing can reach.
constexpr std::string_view kPaper =
    "<rect x=\"-1e11\" y=\"-1e11\" width=\"2e11\" height=\"2e11\" fill=\"#ffffff\"/>\n";
constexpr std::string_view kBodyStart =
    "<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    "font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\">\n";
constexpr std::string_view kNestedBodyStart =
    "<g id=\"plot\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    "font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\">\n";

// Coordinates never reach this (parameters are clamped to 1e9); it keeps
// every number of the size field within its width even so.
constexpr double kLargestCoordinate = 1e10;
// A monospace font's cap height is about 0.7 of its em.
constexpr double kEmPerCapHeight = 1 / 0.7;
constexpr int kPointsPerLine = 12;
// Written in blocks of this size: large enough to cost few writes, small
// beside the memory that drawing each line once takes.
constexpr std::size_t kOutputBlockSize = 64 * 1024;
// More than any one element takes (a label run of 256 characters, each
// escaped as "&amp;", with its attributes) and the end of any document
// after it (a comment on where it stops, the nested view, the closing tags).
constexpr std::uint64_t kRoomForOneElementAndTheEnd = 4096;
// The caption's cap height, a share of the viewBox's longer side.
constexpr double kCaptionShare = 0.015;
// A monospace font's advance is about 0.6 of its em.
constexpr double kAdvancePerEm = 0.6;
constexpr std::string_view kFontFamily = "DejaVu Sans Mono, Liberation Mono, monospace";

// Pen 1, the chart's, is black; pens 2 to 8 are Okabe and Ito's colours
// (vermilion, bluish green, blue, sky blue, reddish purple, orange, and
// yellow, which becomes olive), darkened to a contrast of at least 3:1 on white and moved apart
// so that protanopes and deuteranopes tell them apart too; any other pen is
// grey.
constexpr std::string_view kPenColours[] = {"#000000", "#a53500", "#00a46e", "#0767c2",
                                            "#4d99c3", "#a97c92", "#be8600", "#849744"};
constexpr std::string_view kOtherPenColour = "#808080";

// The most a number takes: a sign, 16 digits before the point, three after.
constexpr std::size_t kNumberRoom = 40;

// Thousandths as "[-]integer[.fraction]" without trailing zeros, at `out`;
// returns the end.
char* writeThousandths(std::int64_t thousandths, char* out) {
  if (thousandths == 0) {
    *out = '0';
    return out + 1;
  }
  if (thousandths < 0) *out++ = '-';
  const std::uint64_t magnitude = thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths)
                                                  : static_cast<std::uint64_t>(thousandths);
  out = std::to_chars(out, out + kNumberRoom, magnitude / 1000).ptr;
  std::uint64_t fraction = magnitude % 1000;
  if (fraction != 0) {
    *out++ = '.';
    for (std::uint64_t digit = 100; fraction != 0; digit /= 10) {
      *out++ = static_cast<char>('0' + fraction / digit);
      fraction %= digit;
    }
  }
  return out;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Every whole number of magnitude below kTabled as text, its length in the
// last byte: most coordinates of zchart's plots, copied in one move.
constexpr int kTabled = 1024;
using TabledText = std::array<char, 8>;
constexpr std::array<TabledText, 2 * kTabled - 1> kTabledTexts = [] {
  std::array<TabledText, 2 * kTabled - 1> texts{};
  for (int value = 1 - kTabled; value < kTabled; ++value) {
    TabledText& text = texts[static_cast<std::size_t>(value + kTabled - 1)];
    char digits[4] = {};
    int count = 0;
    for (int rest = value < 0 ? -value : value; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<char>('0' + rest % 10);
    }
    std::size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    text[7] = static_cast<char>(length);
  }
  return texts;
}();

// A whole number of magnitude below 10^4 as std::to_chars writes it, at
// `out` with room for eight bytes.
char* writeSmallWhole(std::int32_t value, char* out) {
  if (const auto at = static_cast<std::uint32_t>(value + kTabled - 1); at < kTabledTexts.size()) {
    std::memcpy(out, kTabledTexts[at].data(), sizeof(TabledText));
    return out + kTabledTexts[at][7];
  }
  if (value < 0) *out++ = '-';
  const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  if (magnitude < 10) {
    *out = static_cast<char>('0' + magnitude);
    return out + 1;
  }
  if (magnitude < 100) {
    std::memcpy(out, kDigitPairs + 2 * magnitude, 2);
    return out + 2;
  }
  const std::uint32_t high = magnitude / 100;
  const std::uint32_t low = magnitude % 100;
  if (high < 10) {
    *out++ = static_cast<char>('0' + high);
  } else {
    std::memcpy(out, kDigitPairs + 2 * high, 2);
    out += 2;
  }
  std::memcpy(out, kDigitPairs + 2 * low, 2);
  return out + 2;
}

// `value` rounded to thousandths, without trailing zeros, at `out` (room
// for kNumberRoom bytes); returns the end.
char* writeNumberAt(double value, char* out) {
  // Whole numbers below 10^4, most coordinates of zchart's plots, two
  // digits at a time.
  if (std::fabs(value) < 1e4) {
    if (const auto whole = static_cast<std::int32_t>(value); static_cast<double>(whole) == value) {
      return writeSmallWhole(whole, out);
    }
  }
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -1e15, 1e15);
  if (std::fabs(value) < 1e6) {
    // Whole numbers, every coordinate of zchart's plots, need no rounding.
    if (const auto whole = static_cast<std::int64_t>(value); static_cast<double>(whole) == value) {
      return std::to_chars(out, out + kNumberRoom, whole).ptr;
    }
    // Most other numbers round the same way in integer arithmetic, which
    // is much faster than to_chars: below 1e6 the product errs by less
    // than 1e-7, so only a product within 1e-6 of a half needs the exact
    // rounding.
    const double thousandths = value * 1000;
    // std::round without the call: below 2^52 adding a half is exact, and
    // truncating the sum rounds half away from zero just as it does.
    const double rounded =
        static_cast<double>(static_cast<std::int64_t>(thousandths + (thousandths < 0 ? -0.5 : 0.5)));
    if (std::fabs(std::fabs(thousandths - rounded) - 0.5) > 1e-6) {
      return writeThousandths(static_cast<std::int64_t>(rounded), out);
    }
  }
  char* end = std::to_chars(out, out + kNumberRoom, value, std::chars_format::fixed, 3).ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  if (end - out == 2 && out[0] == '-' && out[1] == '0') {
    *out = '0';
    return out + 1;
  }
  return end;
}

}  // namespace

const std::size_t SvgWriter::kSizeFieldOffset = kXmlDeclaration.size() + kRootStart.size();

std::string formatNumber(double value) {
  char buffer[kNumberRoom];
  return std::string(buffer, static_cast<std::size_t>(writeNumberAt(value, buffer) - buffer));
}

ViewGeometry ViewGeometry::of(const Extent& extent, bool captioned) {
  ViewGeometry geometry;
  double minX = -1, maxX = 1, minY = -1, maxY = 1;
  if (!extent.empty) {
    minX = std::clamp(extent.minX, -kLargestCoordinate, kLargestCoordinate);
    maxX = std::clamp(extent.maxX, -kLargestCoordinate, kLargestCoordinate);
    minY = std::clamp(extent.minY, -kLargestCoordinate, kLargestCoordinate);
    maxY = std::clamp(extent.maxY, -kLargestCoordinate, kLargestCoordinate);
  }
  // A margin for the strokes' width: 2 % of the longer side, 1 unit at least.
  const double drawingSide = std::max(maxX - minX, maxY - minY);
  const double margin = std::max(1.0, 0.02 * drawingSide);
  // Rounded outward to the 0.001 that the numbers are written with. A value
  // within a millionth of a thousandth counts as on it, so that 2 % of 200
  // gives the same box whether each product is rounded to double or keeps
  // the 64 bits of the x87.
  constexpr double kOnAThousandth = 1e-6;
  const auto down = [](double value) { return std::floor(value * 1000 + kOnAThousandth) / 1000; };
  const auto up = [](double value) { return std::ceil(value * 1000 - kOnAThousandth) / 1000; };
  geometry.minX = down(minX - margin);
  geometry.minY = down(-maxY - margin);
  geometry.width = up(maxX + margin) - geometry.minX;
  geometry.height = up(-minY + margin) - geometry.minY;
  geometry.strokeWidth = std::max(0.001, std::max(geometry.width, geometry.height) / 500);
  if (captioned) {
    // A band of two caption heights above the margin, the baseline half a
    // height above its foot.
    geometry.captionHeight = up(kCaptionShare * std::max(geometry.width, geometry.height));
    const double drawingTop = geometry.minY;
    geometry.minY = down(drawingTop - 2 * geometry.captionHeight);
    geometry.height = up(geometry.height + drawingTop - geometry.minY);
    geometry.captionX = geometry.minX + margin;
    geometry.captionBaseline = geometry.minY + 1.5 * geometry.captionHeight;
    geometry.captionWidth = geometry.width - 2 * margin;
  }
  const double longer = std::max(geometry.width, geometry.height);
  double pixelsPerUnit = static_cast<double>(kLongSide) / longer;
  if (extent.smallestLabelHeight > 0) {
    pixelsPerUnit = std::max(pixelsPerUnit, kSmallestLabelPixels / extent.smallestLabelHeight);
  }
  pixelsPerUnit = std::min(pixelsPerUnit, static_cast<double>(kLargestLongSide) / longer);
  // Rounded up, so that neither side shows the drawing smaller.
  const auto pixels = [pixelsPerUnit](double side) {
    return std::max(1L, static_cast<long>(std::ceil(pixelsPerUnit * side - 1e-6)));
  };
  geometry.pixelWidth = pixels(geometry.width);
  geometry.pixelHeight = pixels(geometry.height);
  return geometry;
}

std::string SvgWriter::sizeField(const Extent& extent, bool captioned) {
  const ViewGeometry geometry = ViewGeometry::of(extent, captioned);
  std::string field = "width=\"" + std::to_string(geometry.pixelWidth) + "\" height=\"" +
                      std::to_string(geometry.pixelHeight) + "\" viewBox=\"" +
                      formatNumber(geometry.minX) + " " + formatNumber(geometry.minY) + " " +
                      formatNumber(geometry.width) + " " + formatNumber(geometry.height) +
                      "\" stroke-width=\"" + formatNumber(geometry.strokeWidth) + "\"";
  field.resize(kSizeFieldWidth, ' ');  // never longer: every number is bounded
  return field;
}

std::uint64_t SvgWriter::smallestLimitFor(std::string_view title, const Annotations& annotations) {
  // Twice the title (the <title> and the caption), at its longest as XML.
  return kSmallestLimit + 2 * xmlTextOf(title).size() + underlaySvg(annotations).size() +
         closingAnnotationBytes(annotations);
}

std::string_view SvgWriter::penColour(int pen) {
  return pen >= 1 && pen <= 8 ? kPenColours[pen - 1] : kOtherPenColour;
}

SvgWriter::SvgWriter(ByteSink& sink, Layout layout, const Extent& known, const PictureSettings& settings)
    : output_(sink, kOutputBlockSize),
      layout_(layout),
      known_(known),
      limit_(settings.maxBytes),
      annotations_(settings.annotations) {
  title_ = xmlTextOf(settings.title, &titleCharacters_);
  // The caption at the end takes as much again as the title.
  limitReserve_ = kRoomForOneElementAndTheEnd + title_.size() + closingAnnotationBytes(annotations_);
  const std::string title = title_.empty() ? std::string() : "<title>" + title_ + "</title>\n";
  put(kXmlDeclaration);
  if (layout_ == Layout::Nested) {
    put(kNestedRootStart);
    put(title);
    put("<defs>\n");
    put(kNestedBodyStart);
    put(underlaySvg(annotations_));
    return;
  }
  put(kRootStart);
  if (layout_ == Layout::Known) {
    put(sizeField(annotatedExtent(known_, annotations_), !title_.empty()));
  } else {
    put(std::string(kSizeFieldWidth, ' '));
  }
  put(">\n");
  put(title);
  put(kPaper);
  put(kBodyStart);
  put(underlaySvg(annotations_));
}

void SvgWriter::writeNumber(double value) {
  char buffer[kNumberRoom];
  put(std::string_view(buffer, static_cast<std::size_t>(writeNumberAt(value, buffer) - buffer)));
}

// The separator and both numbers straight into the output's block.
void SvgWriter::writePoint(char separator, Point point) {
  char* const start = output_.reserve(2 * kNumberRoom + 2);
  char* end = start;
  *end++ = separator;
  const double x = point.x;
  const double y = -point.y;
  const bool small = std::fabs(x) < 1e4 && std::fabs(y) < 1e4;
  const auto wholeX = static_cast<std::int32_t>(small ? x : 0);
  const auto wholeY = static_cast<std::int32_t>(small ? y : 0);
  if (small && static_cast<double>(wholeX) == x && static_cast<double>(wholeY) == y) {
    end = writeSmallWhole(wholeX, end);
    *end++ = ' ';
    end = writeSmallWhole(wholeY, end);
  } else {
    end = writeNumberAt(x, end);
    *end++ = ' ';
    end = writeNumberAt(y, end);
  }
  output_.commit(end);
  written_ += static_cast<std::size_t>(end - start);
}

void SvgWriter::closePath() {
  if (!pathOpen_) return;
  put("\"/>\n");
  pathOpen_ = false;
}

void SvgWriter::openPath(int pen) {
  closePath();
  put("<path stroke=\"");
  put(penColour(pen));
  put("\" d=\"");
  pathOpen_ = true;
  pathPen_ = pen;
}

bool SvgWriter::hasRoom() {
  if (limit_ != 0 && written_ + limitReserve_ > limit_) full_ = true;
  return !full_;
}

void SvgWriter::line(int pen, Point from, Point to) {
  if (!hasRoom()) return;
  extent_.add(to);
  if (pathOpen_ && pen == pathPen_ && from == last_) {
    continuePath(to);
    return;
  }
  extent_.add(from);
  if (pathOpen_ && pen == pathPen_) {
    put("\n");
  } else {
    openPath(pen);
  }
  writePoint('M', from);
  writePoint('L', to);
  pointsOnLine_ = 1;
  last_ = to;
}

// `to` is in the extent; the stroke starts at the last one's end, which
// is too.
void SvgWriter::continuePath(Point to) {
  const bool lineFull = ++pointsOnLine_ == kPointsPerLine;
  if (lineFull) pointsOnLine_ = 0;
  writePoint(lineFull ? '\n' : ' ', to);
  last_ = to;
}

// After its first stroke, each stroke continues the path of the one before.
void SvgWriter::polyline(int pen, const Point* points, std::size_t count) {
  if (count < 2) return;
  if (count == 5 && writeWholeRectangle(pen, points)) return;
  line(pen, points[0], points[1]);
  for (std::size_t i = 2; i < count && hasRoom(); ++i) {
    extent_.add(points[i]);
    continuePath(points[i]);
  }
}

// An upright rectangle, as a mark is drawn, of whole corners.
bool SvgWriter::writeWholeRectangle(int pen, const Point* corners) {
  const Point& a = corners[0];
  const Point& c = corners[2];
  if (!(corners[1].x == c.x && corners[1].y == a.y && corners[3].x == a.x && corners[3].y == c.y &&
        corners[4] == a)) {
    return false;
  }
  std::int32_t wholes[4];
  const double values[4] = {a.x, a.y, c.x, c.y};
  for (int i = 0; i < 4; ++i) {
    const double value = std::fabs(values[i]) < kTabled ? values[i] : 0.5;
    wholes[i] = static_cast<std::int32_t>(value);
    if (static_cast<double>(wholes[i]) != value) return false;
  }
  return writeWholeRectangle(pen, wholes[0], wholes[1], wholes[2], wholes[3]);
}

// Corners below kTabled, when none of the rectangle's bytes can reach the
// size limit: the same bytes and extent as its strokes one by one, with
// each number's text taken once and copied to the corners that share it.
// Taken into both its users, so that a mark costs no call of its own.
[[gnu::always_inline]] inline bool SvgWriter::writeWholeRectangle(int pen, std::int32_t x0, std::int32_t y0,
                                                                  std::int32_t x1, std::int32_t y1) {
  // A new path's start and five corners.
  constexpr std::size_t kRoom = 64 + 5 * (2 * sizeof(TabledText) + 2);
  if (full_ || (limit_ != 0 && written_ + limitReserve_ + kRoom > limit_)) return false;
  // Each number's place in the table, y turned downward; in unsigned
  // arithmetic, so that no number overflows.
  constexpr auto kZeroAt = static_cast<std::uint32_t>(kTabled - 1);
  const std::uint32_t places[4] = {kZeroAt + static_cast<std::uint32_t>(x0), kZeroAt - static_cast<std::uint32_t>(y0),
                                   kZeroAt + static_cast<std::uint32_t>(x1), kZeroAt - static_cast<std::uint32_t>(y1)};
  const TabledText* texts[4];
  for (int i = 0; i < 4; ++i) {
    if (places[i] >= kTabledTexts.size()) return false;
    texts[i] = &kTabledTexts[places[i]];
  }
  const Point a{static_cast<double>(x0), static_cast<double>(y0)};
  const Point c{static_cast<double>(x1), static_cast<double>(y1)};
  // Two opposite corners hold every number of the four.
  extent_.add(a);
  extent_.add(c);
  const bool samePath = pathOpen_ && pen == pathPen_;
  const bool continues = samePath && a == last_;
  if (!samePath) {
    openPath(pen);
  }
  char* const start = output_.reserve(kRoom);
  char* end = start;
  const auto point = [&end](char separator, const TabledText* x, const TabledText* y) {
    *end++ = separator;
    std::memcpy(end, x->data(), sizeof(TabledText));
    end += (*x)[7];
    *end++ = ' ';
    std::memcpy(end, y->data(), sizeof(TabledText));
    end += (*y)[7];
  };
  const auto continuing = [this]() {
    const bool lineFull = ++pointsOnLine_ == kPointsPerLine;
    if (lineFull) pointsOnLine_ = 0;
    return lineFull ? '\n' : ' ';
  };
  if (continues) {
    point(continuing(), texts[2], texts[1]);
  } else {
    if (samePath) *end++ = '\n';
    point('M', texts[0], texts[1]);
    point('L', texts[2], texts[1]);
    pointsOnLine_ = 1;
  }
  point(continuing(), texts[2], texts[3]);
  point(continuing(), texts[0], texts[3]);
  point(continuing(), texts[0], texts[1]);
  output_.commit(end);
  written_ += static_cast<std::size_t>(end - start);
  last_ = a;
  return true;
}

bool SvgWriter::wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (!writeWholeRectangle(pen, x0, y0, x1, y1)) return DrawingVisitor::wholeRectangle(pen, x0, y0, x1, y1);
  return !full_;
}

void SvgWriter::label(const LabelRun& run) {
  if (!hasRoom()) return;
  extent_.add(run);
  if (annotations_.cursor && run.pen == 1 && !legendReference_) legendReference_ = referenceOfLegendWord(run.text);
  closePath();
  put("<text xml:space=\"preserve\" x=\"");
  writeNumber(run.origin.x);
  put("\" y=\"");
  writeNumber(-run.origin.y);
  put("\" font-size=\"");
  writeNumber(run.height * kEmPerCapHeight);
  put("\" textLength=\"");
  writeNumber(run.advance());
  put("\" lengthAdjust=\"spacingAndGlyphs\" fill=\"");
  put(penColour(run.pen));
  put("\"");
  if (run.direction != Point{1, 0}) {
    // Counterclockwise on paper is clockwise in SVG's downward y.
    const double degrees = std::atan2(run.direction.y, run.direction.x) * (180 / std::numbers::pi);
    put(" transform=\"rotate(");
    writeNumber(-degrees);
    writePoint(' ', run.origin);
    put(")\"");
  }
  put(">");
  writeText(run.text);
  put("</text>\n");
}

void SvgWriter::comment(std::string_view text) {
  closePath();
  put("<!-- ");
  put(text);
  put(" -->\n");
}

void SvgWriter::writeText(std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view entity = xmlEntityOf(text[i]);
    if (entity.empty()) continue;
    put(text.substr(plain, i - plain));
    put(entity);
    plain = i + 1;
  }
  put(text.substr(plain));
}

void SvgWriter::writeCaption(const ViewGeometry& geometry) {
  if (title_.empty()) return;
  const double fontSize = geometry.captionHeight * kEmPerCapHeight;
  put("<text xml:space=\"preserve\" x=\"");
  writeNumber(geometry.captionX);
  put("\" y=\"");
  writeNumber(geometry.captionBaseline);
  put("\" font-size=\"");
  writeNumber(fontSize);
  put("\" font-family=\"");
  put(kFontFamily);
  put("\" fill=\"");
  put(penColour(1));
  put("\"");
  // A title too long for the width is narrowed to fit it.
  if (static_cast<double>(titleCharacters_) * kAdvancePerEm * fontSize > geometry.captionWidth) {
    put(" textLength=\"");
    writeNumber(geometry.captionWidth);
    put("\" lengthAdjust=\"spacingAndGlyphs\"");
  }
  put(">");
  put(title_);
  put("</text>\n");
}

bool SvgWriter::finish() {
  closePath();
  const Extent& drawing = layout_ == Layout::Known ? known_ : extent_;
  put(markerSvg(drawing, annotations_));
  put("</g>\n");
  const ViewGeometry geometry = ViewGeometry::of(annotatedExtent(drawing, annotations_), !title_.empty());
  const std::string cursor = cursorSvg(annotations_, annotations_.reference ? annotations_.reference : legendReference_);
  if (layout_ != Layout::Nested) {
    writeCaption(geometry);
    put(cursor);
  }
  if (layout_ == Layout::Nested) {
    put("</defs>\n<svg viewBox=\"");
    writeNumber(geometry.minX);
    put(" ");
    writeNumber(geometry.minY);
    put(" ");
    writeNumber(geometry.width);
    put(" ");
    writeNumber(geometry.height);
    put("\" width=\"100%\" height=\"100%\">\n");
    put(kPaper);
    put("<use xlink:href=\"#plot\" stroke-width=\"");
    writeNumber(geometry.strokeWidth);
    put("\"/>\n");
    writeCaption(geometry);
    put(cursor);
    put("</svg>\n");
  }
  put("</svg>\n");
  return output_.flush();
}

}  // namespace zchart::preview
