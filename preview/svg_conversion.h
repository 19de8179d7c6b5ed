#ifndef ZCHART_PREVIEW_SVG_CONVERSION_H
#define ZCHART_PREVIEW_SVG_CONVERSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_streams.h"
#include "io/reading_digest.h"
#include "preview/drawing.h"
#include "preview/hpgl_reader.h"
#include "preview/svg_writer.h"

namespace zchart::preview {

// Writes bytes over ones already written, at an offset from the start.
class HeaderPatcher {
 public:
  virtual ~HeaderPatcher() = default;
  virtual bool writeAt(std::uint64_t offset, std::string_view bytes) = 0;
};

struct ConversionOutcome {
  ReadReport read;
  bool writeFailed = false;
  bool tooLarge = false;  // the drawing stopped at the size limit
  bool changed = false;   // the second reading differs from the first
};

// The three ways to a complete SVG; none closes the sink. Each writes a
// whole document even when the plot cannot be read to its end: what came
// before the failure or the syntax error, and a comment that says where
// the drawing stops short.
//
// One pass: a blank size field in the header, patched at the end.
ConversionOutcome convertPatching(ByteSource& plot, ByteSink& svg, HeaderPatcher& patcher,
                                  const PictureSettings& settings = {});
// The second of two passes, with the extent that the first one measured;
// given the first reading's digest, the plot is read to its end and the
// two compared.
ConversionOutcome convertKnowing(ByteSource& plot, ByteSink& svg, const Extent& extent,
                                 const PictureSettings& settings = {},
                                 const std::optional<ReadingDigest>& firstReading = std::nullopt);
// One pass, nothing patched: the viewBox in a nested <svg> at the end.
ConversionOutcome convertNested(ByteSource& plot, ByteSink& svg, const PictureSettings& settings = {});
// The first of two passes: what the plot covers, nothing written.
Extent measure(ByteSource& plot, ReadReport& report);
// The same, and the digest of the whole plot, read to its end.
Extent measure(ByteSource& plot, ReadReport& report, ReadingDigest& reading);

enum class Strategy { PatchedHeader, TwoPasses, NestedView };

enum class FileStatus {
  Done,
  CannotOpenPlot,
  SameFile,  // the SVG file is the plot file: it would be emptied first
  CannotCreateSvg,
  ReadFailed,   // the SVG is complete but shows only what came before
  SyntaxError,  // the same, up to text that is no HP-GL
  WriteFailed,  // the SVG could not be written in full
  TooLarge,     // the SVG is complete but stops at its size limit
  PlotChanged,  // the plot changed between its two readings
  OutOfBounds,  // the same, up to a command that takes the pen out of bounds
};

struct FileConversion {
  FileStatus status = FileStatus::Done;
  Strategy strategy = Strategy::PatchedHeader;
  ReadReport read;
};

// The whole of zchart-svg PLOTFILE SVGFILE. The strategy follows from the
// files: a regular SVG file is patched, unless it is appended to (where
// another writer's lines may come between); otherwise a regular plot file
// is read twice; otherwise (a pipe to a pipe) the view is nested.
FileConversion convertFile(const std::string& plotPath, const std::string& svgPath,
                           const PictureSettings& settings = {});

}  // namespace zchart::preview

#endif
