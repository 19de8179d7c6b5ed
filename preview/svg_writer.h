#ifndef ZCHART_PREVIEW_SVG_WRITER_H
#define ZCHART_PREVIEW_SVG_WRITER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/buffered_output.h"
#include "io/byte_streams.h"
#include "preview/annotations.h"
#include "preview/drawing.h"

namespace zchart::preview {

// Where the picture's size goes, which only the end of the plot tells.
enum class Layout {
  // The root element's size attributes are first written as kSizeFieldWidth
  // blanks at kSizeFieldOffset; sizeField() has the bytes to write over
  // them once the body is out (the output must be a regular file).
  Placeholder,
  // The extent is known beforehand (a first pass over the plot): the same
  // bytes as Placeholder after its patch, written in one go.
  Known,
  // For an output that cannot be patched and a plot that cannot be read
  // twice: the body is a <g> in <defs>, and a nested <svg> written last,
  // with the viewBox, shows it through <use>. The root has no size of its
  // own, so it fills whatever shows it (300 by 150 in an <img> without one).
  Nested,
};

// The numbers of the root element for a drawing's extent, and the place of
// the caption above it.
struct ViewGeometry {
  double minX = 0;  // the viewBox, in SVG's downward y
  double minY = 0;
  double width = 0;
  double height = 0;
  long pixelWidth = 0;  // the picture's size
  long pixelHeight = 0;
  double strokeWidth = 0;  // plot units, a fixed share of the drawing's longer side
  // With a caption: the left end of its baseline (SVG's y), its cap
  // height and the width it may fill.
  double captionX = 0;
  double captionBaseline = 0;
  double captionHeight = 0;
  double captionWidth = 0;

  // The longer side is kLongSide pixels, or more so that the smallest
  // label's cap height is kSmallestLabelPixels, but never more than
  // kLargestLongSide.
  static constexpr long kLongSide = 800;
  static constexpr double kSmallestLabelPixels = 10;
  static constexpr long kLargestLongSide = 4096;
  static ViewGeometry of(const Extent& extent, bool captioned = false);
};

// What the command line may change in a picture.
struct PictureSettings {
  // The largest document to write, in bytes; 0 for no limit. The drawing
  // stops where it would go past it, and the document is ended within it.
  std::uint64_t maxBytes = 0;
  // Any bytes: the document's <title> and a caption above the drawing.
  // Empty for neither.
  std::string title;
  // Every stroke as often as the plot draws it, rather than once at its
  // last drawing (see drawn_once.h).
  bool everyStroke = false;
  // Markers, overlays and the cursor (annotations.h); none by default.
  Annotations annotations;
};

// Writes SVG as the plot is read: the strokes of each run of one pen form
// one <path>, each label run a <text>. Memory stays bounded; the output is
// only written, never read back.
class SvgWriter final : public DrawingVisitor {
 public:
  static constexpr std::size_t kSizeFieldWidth = 160;
  static const std::size_t kSizeFieldOffset;

  // The fewest bytes that PictureSettings::maxBytes may allow: room for the
  // header, the largest element and the end of any document.
  static constexpr std::uint64_t kSmallestLimit = 8192;
  // The fewest bytes that PictureSettings::maxBytes may allow with `title`
  // and `annotations`.
  static std::uint64_t smallestLimitFor(std::string_view title, const Annotations& annotations = {});

  // `known` matters for Layout::Known only. Writes the header at once.
  SvgWriter(ByteSink& sink, Layout layout, const Extent& known = {}, const PictureSettings& settings = {});
  SvgWriter(const SvgWriter&) = delete;
  SvgWriter& operator=(const SvgWriter&) = delete;

  void line(int pen, Point from, Point to) override;
  void polyline(int pen, const Point* points, std::size_t count) override;
  // In one go where its numbers are in the table of texts; otherwise as
  // its polyline.
  bool wholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
  void label(const LabelRun& run) override;
  bool wantsMore() const override { return !full_; }

  // An XML comment in the drawing, such as why it stops short. `text` must
  // not hold "--" nor end in '-'.
  void comment(std::string_view text);

  // Whether the drawing stopped at the size limit.
  bool full() const { return full_; }

  // Ends the document and hands every byte to the sink (which stays open);
  // false when a write failed.
  bool finish();
  const Extent& extent() const { return extent_; }

  // The size attributes for an extent, padded with blanks to exactly
  // kSizeFieldWidth bytes.
  static std::string sizeField(const Extent& extent, bool captioned = false);
  // The size field of the picture as drawn so far.
  std::string sizeField() const { return sizeField(annotatedExtent(extent_, annotations_), !title_.empty()); }

  // The stroke colour of a pen, as "#rrggbb".
  static std::string_view penColour(int pen);

 private:
  void put(std::string_view bytes) {
    written_ += bytes.size();
    output_.write(bytes);
  }
  // Whether one more element and the document's end stay within the limit.
  bool hasRoom();
  void closePath();
  // Closes the open path and begins one in `pen`'s colour.
  void openPath(int pen);
  void continuePath(Point to);
  // An upright rectangle of whole corners, written in one go where it may
  // be; false, with nothing written, where its strokes must go one by one.
  bool writeWholeRectangle(int pen, const Point* corners);
  inline bool writeWholeRectangle(int pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                  std::int32_t y1);  // in svg_writer.cc, with both its users
  void writeNumber(double value);
  void writePoint(char separator, Point point);  // the separator, x, then y turned downward
  void writeText(std::string_view text);
  void writeCaption(const ViewGeometry& geometry);

  BufferedOutput output_;
  Layout layout_;
  Extent known_;
  Extent extent_;
  std::string title_;  // as XML text
  std::size_t titleCharacters_ = 0;
  bool pathOpen_ = false;
  int pathPen_ = 0;
  Point last_;
  int pointsOnLine_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = 0;
  std::uint64_t limitReserve_ = 0;
  bool full_ = false;
  Annotations annotations_;
  std::optional<double> legendReference_;  // Z0 from pen 1's legend word, for the cursor
};

// The number as SVG writes it: rounded to 0.001, no trailing zeros, no "-0".
std::string formatNumber(double value);

}  // namespace zchart::preview

#endif
