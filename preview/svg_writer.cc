#include "preview/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zchart::preview {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kRootStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ";
constexpr std::string_view kNestedRootStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "version=\"1.1\">\n<defs>\n";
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

// Pen 1, the chart's, is black; pens 2 to 8 are Okabe and Ito's colours
// (vermilion, bluish green, blue, sky blue, reddish purple, orange and
// yellow), darkened to a contrast of at least 3:1 on white and moved apart
// so that protanopes and deuteranopes tell them apart too; any other pen is
// grey.
constexpr std::string_view kPenColours[] = {"#000000", "#a53500", "#00a46e", "#0767c2",
                                            "#4d99c3", "#a97c92", "#be8600", "#849744"};
constexpr std::string_view kOtherPenColour = "#808080";

// Thousandths as "[-]integer[.fraction]" without trailing zeros.
std::string_view formatThousandths(std::int64_t thousandths, char (&buffer)[40]) {
  if (thousandths == 0) return "0";
  char* at = buffer;
  if (thousandths < 0) *at++ = '-';
  const std::uint64_t magnitude = thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths)
                                                  : static_cast<std::uint64_t>(thousandths);
  at = std::to_chars(at, buffer + sizeof buffer, magnitude / 1000).ptr;
  std::uint64_t fraction = magnitude % 1000;
  if (fraction != 0) {
    *at++ = '.';
    for (std::uint64_t digit = 100; fraction != 0; digit /= 10) {
      *at++ = static_cast<char>('0' + fraction / digit);
      fraction %= digit;
    }
  }
  return std::string_view(buffer, static_cast<std::size_t>(at - buffer));
}

std::string_view format(double value, char (&buffer)[40]) {
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -1e15, 1e15);
  // Most numbers round the same way in integer arithmetic, which is much
  // faster than to_chars: below 1e6 the product errs by less than 1e-7, so
  // only a product within 1e-6 of a half needs the exact rounding.
  if (std::fabs(value) < 1e6) {
    const double thousandths = value * 1000;
    const double rounded = std::round(thousandths);
    if (std::fabs(std::fabs(thousandths - rounded) - 0.5) > 1e-6) {
      return formatThousandths(static_cast<std::int64_t>(rounded), buffer);
    }
  }
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  while (text.back() == '0') text.remove_suffix(1);
  if (text.back() == '.') text.remove_suffix(1);
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

const std::size_t SvgWriter::kSizeFieldOffset = kXmlDeclaration.size() + kRootStart.size();

std::string formatNumber(double value) {
  char buffer[40];
  return std::string(format(value, buffer));
}

ViewGeometry ViewGeometry::of(const Extent& extent) {
  ViewGeometry geometry;
  double minX = -1, maxX = 1, minY = -1, maxY = 1;
  if (!extent.empty) {
    minX = std::clamp(extent.minX, -kLargestCoordinate, kLargestCoordinate);
    maxX = std::clamp(extent.maxX, -kLargestCoordinate, kLargestCoordinate);
    minY = std::clamp(extent.minY, -kLargestCoordinate, kLargestCoordinate);
    maxY = std::clamp(extent.maxY, -kLargestCoordinate, kLargestCoordinate);
  }
  // A margin for the strokes' width: 2 % of the longer side, 1 unit at least.
  const double margin = std::max(1.0, 0.02 * std::max(maxX - minX, maxY - minY));
  // Rounded outward to the 0.001 that the numbers are written with.
  const auto down = [](double value) { return std::floor(value * 1000) / 1000; };
  const auto up = [](double value) { return std::ceil(value * 1000) / 1000; };
  geometry.minX = down(minX - margin);
  geometry.minY = down(-maxY - margin);
  geometry.width = up(maxX + margin) - geometry.minX;
  geometry.height = up(-minY + margin) - geometry.minY;
  const double longer = std::max(geometry.width, geometry.height);
  const auto pixels = [longer](double side) {
    return std::max(1L, std::lround(static_cast<double>(kLongSide) * side / longer));
  };
  geometry.pixelWidth = pixels(geometry.width);
  geometry.pixelHeight = pixels(geometry.height);
  geometry.strokeWidth = std::max(0.001, longer / 500);
  return geometry;
}

std::string SvgWriter::sizeField(const Extent& extent) {
  const ViewGeometry geometry = ViewGeometry::of(extent);
  std::string field = "width=\"" + std::to_string(geometry.pixelWidth) + "\" height=\"" +
                      std::to_string(geometry.pixelHeight) + "\" viewBox=\"" +
                      formatNumber(geometry.minX) + " " + formatNumber(geometry.minY) + " " +
                      formatNumber(geometry.width) + " " + formatNumber(geometry.height) +
                      "\" stroke-width=\"" + formatNumber(geometry.strokeWidth) + "\"";
  field.resize(kSizeFieldWidth, ' ');  // never longer: every number is bounded
  return field;
}

std::string_view SvgWriter::penColour(int pen) {
  return pen >= 1 && pen <= 8 ? kPenColours[pen - 1] : kOtherPenColour;
}

SvgWriter::SvgWriter(ByteSink& sink, Layout layout, const Extent& known)
    : output_(sink), layout_(layout) {
  output_.write(kXmlDeclaration);
  if (layout_ == Layout::Nested) {
    output_.write(kNestedRootStart);
    output_.write(kNestedBodyStart);
    return;
  }
  output_.write(kRootStart);
  if (layout_ == Layout::Known) {
    output_.write(sizeField(known));
  } else {
    output_.write(std::string(kSizeFieldWidth, ' '));
  }
  output_.write(">\n");
  output_.write(kPaper);
  output_.write(kBodyStart);
}

void SvgWriter::writeNumber(double value) {
  char buffer[40];
  output_.write(format(value, buffer));
}

void SvgWriter::writePoint(Point point) {
  writeNumber(point.x);
  output_.write(" ");
  writeNumber(-point.y);
}

void SvgWriter::closePath() {
  if (!pathOpen_) return;
  output_.write("\"/>\n");
  pathOpen_ = false;
}

void SvgWriter::line(int pen, Point from, Point to) {
  extent_.add(from);
  extent_.add(to);
  if (pathOpen_ && pen == pathPen_ && from == last_) {
    if (++pointsOnLine_ == kPointsPerLine) {
      output_.write("\n");
      pointsOnLine_ = 0;
    } else {
      output_.write(" ");
    }
    writePoint(to);
    last_ = to;
    return;
  }
  if (pathOpen_ && pen == pathPen_) {
    output_.write("\nM");
  } else {
    closePath();
    output_.write("<path stroke=\"");
    output_.write(penColour(pen));
    output_.write("\" d=\"M");
    pathOpen_ = true;
    pathPen_ = pen;
  }
  writePoint(from);
  output_.write("L");
  writePoint(to);
  pointsOnLine_ = 1;
  last_ = to;
}

void SvgWriter::label(const LabelRun& run) {
  extent_.add(run);
  closePath();
  output_.write("<text xml:space=\"preserve\" x=\"");
  writeNumber(run.origin.x);
  output_.write("\" y=\"");
  writeNumber(-run.origin.y);
  output_.write("\" font-size=\"");
  writeNumber(run.height * kEmPerCapHeight);
  output_.write("\" textLength=\"");
  writeNumber(run.advance());
  output_.write("\" lengthAdjust=\"spacingAndGlyphs\" fill=\"");
  output_.write(penColour(run.pen));
  output_.write("\"");
  if (run.direction != Point{1, 0}) {
    // Counterclockwise on paper is clockwise in SVG's downward y.
    const double degrees = std::atan2(run.direction.y, run.direction.x) * (180 / std::numbers::pi);
    output_.write(" transform=\"rotate(");
    writeNumber(-degrees);
    output_.write(" ");
    writePoint(run.origin);
    output_.write(")\"");
  }
  output_.write(">");
  writeText(run.text);
  output_.write("</text>\n");
}

void SvgWriter::comment(std::string_view text) {
  closePath();
  output_.write("<!-- ");
  output_.write(text);
  output_.write(" -->\n");
}

void SvgWriter::writeText(std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: continue;
    }
    output_.write(text.substr(plain, i - plain));
    output_.write(entity);
    plain = i + 1;
  }
  output_.write(text.substr(plain));
}

bool SvgWriter::finish() {
  closePath();
  output_.write("</g>\n");
  if (layout_ == Layout::Nested) {
    const ViewGeometry geometry = ViewGeometry::of(extent_);
    output_.write("</defs>\n<svg viewBox=\"");
    writeNumber(geometry.minX);
    output_.write(" ");
    writeNumber(geometry.minY);
    output_.write(" ");
    writeNumber(geometry.width);
    output_.write(" ");
    writeNumber(geometry.height);
    output_.write("\" width=\"100%\" height=\"100%\">\n");
    output_.write(kPaper);
    output_.write("<use xlink:href=\"#plot\" stroke-width=\"");
    writeNumber(geometry.strokeWidth);
    output_.write("\"/>\n</svg>\n");
  }
  output_.write("</svg>\n");
  return output_.flush();
}

}  // namespace zchart::preview
