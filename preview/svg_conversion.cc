#include "preview/svg_conversion.h"

#include "io/file_streams.h"
#include "preview/drawn_once.h"
#include "preview/svg_writer.h"

namespace zchart::preview {

namespace {

void noteWhereItStops(const ReadReport& report, SvgWriter& writer, bool changed = false) {
  if (changed) {
    writer.comment("incomplete: the plot changed between its two readings");
  } else if (writer.full()) {
    writer.comment("incomplete: the picture stops at its size limit");
  } else if (report.readFailed) {
    writer.comment("incomplete: the plot could not be read to its end");
  } else if (report.syntaxError || report.outOfBounds) {
    const PlotPosition& position = report.syntaxError ? report.syntaxError->position : report.outOfBounds->position;
    writer.comment(std::string("incomplete: the plot is not drawn from line ")
                       .append(std::to_string(position.line))
                       .append(", column ")
                       .append(std::to_string(position.column))
                       .append(" on"));
  }
}

// Writes the header over the regular SVG file once the body is out.
class SinkHeaderPatcher final : public HeaderPatcher {
 public:
  explicit SinkHeaderPatcher(FileSink& sink) : sink_(sink) {}
  bool writeAt(std::uint64_t offset, std::string_view bytes) override { return sink_.writeAt(offset, bytes); }

 private:
  FileSink& sink_;
};

ConversionOutcome convertWith(ByteSource& plot, SvgWriter& writer, const PictureSettings& settings,
                              const std::optional<ReadingDigest>& firstReading = std::nullopt) {
  ConversionOutcome outcome;
  DigestingSource digesting(plot);
  HpglReader reader(firstReading ? static_cast<ByteSource&>(digesting) : plot);
  if (settings.everyStroke) {
    outcome.read = reader.read(writer);
  } else {
    DrawnOnce once(writer);
    outcome.read = reader.read(once);
    once.flush();
  }
  if (firstReading && !outcome.read.readFailed) {
    if (!digesting.readToEnd()) {
      outcome.read.readFailed = true;
    } else {
      outcome.changed = digesting.digest() != *firstReading;
    }
  }
  noteWhereItStops(outcome.read, writer, outcome.changed);
  outcome.tooLarge = writer.full();
  outcome.writeFailed = !writer.finish();
  return outcome;
}

// "-" is standard input, which a second reading of a regular file reads
// from the same place again.
std::optional<FileSource> openPlot(const std::string& plotPath) { return openInputNamed(plotPath); }

}  // namespace

ConversionOutcome convertPatching(ByteSource& plot, ByteSink& svg, HeaderPatcher& patcher,
                                  const PictureSettings& settings) {
  SvgWriter writer(svg, Layout::Placeholder, {}, settings);
  ConversionOutcome outcome = convertWith(plot, writer, settings);
  // Only over a body that is wholly out, or the patch could land past the
  // end of a short file.
  if (!outcome.writeFailed &&
      !patcher.writeAt(SvgWriter::kSizeFieldOffset, writer.sizeField())) {
    outcome.writeFailed = true;
  }
  return outcome;
}

ConversionOutcome convertKnowing(ByteSource& plot, ByteSink& svg, const Extent& extent,
                                 const PictureSettings& settings, const std::optional<ReadingDigest>& firstReading) {
  SvgWriter writer(svg, Layout::Known, extent, settings);
  return convertWith(plot, writer, settings, firstReading);
}

ConversionOutcome convertNested(ByteSource& plot, ByteSink& svg, const PictureSettings& settings) {
  SvgWriter writer(svg, Layout::Nested, {}, settings);
  return convertWith(plot, writer, settings);
}

Extent measure(ByteSource& plot, ReadReport& report) {
  ExtentVisitor visitor;
  HpglReader reader(plot);
  report = reader.read(visitor);
  return visitor.extent();
}

Extent measure(ByteSource& plot, ReadReport& report, ReadingDigest& reading) {
  DigestingSource digesting(plot);
  const Extent extent = measure(digesting, report);
  if (!report.readFailed && !digesting.readToEnd()) report.readFailed = true;
  reading = digesting.digest();
  return extent;
}

FileConversion convertFile(const std::string& plotPath, const std::string& svgPath,
                           const PictureSettings& settings) {
  FileConversion result;
  auto plot = openPlot(plotPath);
  if (!plot) {
    result.status = FileStatus::CannotOpenPlot;
    return result;
  }
  // Opened without emptying, so that a plot file named as the SVG file
  // too (under any name or link) survives. Standard output is written as
  // it stands, appended to if it was opened so, and never patched.
  const bool toStandardOutput = svgPath == kStandardStreamName;
  auto svg = openOutputNamed(svgPath);
  if (!svg) {
    result.status = FileStatus::CannotCreateSvg;
    return result;
  }
  const auto plotIdentity = plot->identity();
  const auto svgIdentity = svg->identity();
  if (isOneOf(svgIdentity, plotIdentity)) {
    result.status = FileStatus::SameFile;
    return result;
  }
  if (!toStandardOutput && !svg->discardContents()) {
    result.status = FileStatus::CannotCreateSvg;
    return result;
  }
  const bool plotIsRegular = plotIdentity && plotIdentity->kind == FileIdentity::Kind::RegularFile;

  ConversionOutcome outcome;
  // A file appended to may get another process's lines between ours: a
  // patch at an offset could land in them.
  if (!toStandardOutput && !svg->appends() && svgIdentity && svgIdentity->kind == FileIdentity::Kind::RegularFile) {
    result.strategy = Strategy::PatchedHeader;
    SinkHeaderPatcher patcher(*svg);
    outcome = convertPatching(*plot, *svg, patcher, settings);
  } else if (plotIsRegular) {
    result.strategy = Strategy::TwoPasses;
    ReadReport firstPass;
    ReadingDigest firstReading;
    const Extent extent = measure(*plot, firstPass, firstReading);
    plot->close();
    auto again = openPlot(plotPath);
    if (!again) {
      // Still a whole document, of nothing.
      SvgWriter writer(*svg, Layout::Known, {}, settings);
      outcome.read = firstPass;
      outcome.read.readFailed = true;
      noteWhereItStops(outcome.read, writer);
      outcome.writeFailed = !writer.finish();
    } else if (firstPass.readFailed) {
      // The measure stopped short; the second read may go further.
      outcome = convertNested(*again, *svg, settings);
      outcome.read.readFailed = true;
    } else {
      outcome = convertKnowing(*again, *svg, extent, settings, firstReading);
    }
  } else {
    result.strategy = Strategy::NestedView;
    outcome = convertNested(*plot, *svg, settings);
  }
  plot->close();
  if (!svg->close()) outcome.writeFailed = true;

  result.read = outcome.read;
  if (outcome.writeFailed) {
    result.status = FileStatus::WriteFailed;
  } else if (outcome.changed) {
    result.status = FileStatus::PlotChanged;
  } else if (outcome.tooLarge) {
    result.status = FileStatus::TooLarge;
  } else if (outcome.read.readFailed) {
    result.status = FileStatus::ReadFailed;
  } else if (outcome.read.syntaxError) {
    result.status = FileStatus::SyntaxError;
  } else if (outcome.read.outOfBounds) {
    result.status = FileStatus::OutOfBounds;
  }
  return result;
}

}  // namespace zchart::preview
