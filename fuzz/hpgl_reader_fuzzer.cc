// zchart-svg on arbitrary bytes as the plot file, in memory. Every run must
// give a well-formed SVG, and the same one whether the header is patched
// at the end or the extent is measured first, whatever blocks the plot
// arrives in; the nested layout must hold the same drawing. A syntax error
// must name the very byte it is at, by a count of its own here, and the
// picture must say that it stops short. Drawing every stroke must give a
// picture of the same size, and one picture whatever blocks the plot
// arrives in; a size limit and a title of any bytes, a well-formed picture
// within the limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "preview/svg_conversion.h"
#include "preview/svg_writer.h"
#include "preview/xml_text.h"
#include "support/memory_streams.h"
#include "svg_check.h"
#include "string_patcher.h"

namespace {

using namespace zchart::preview;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zchart-svg invariant broken: %s\n", what.c_str());
  std::abort();
}

struct Converted {
  std::string svg;
  ConversionOutcome outcome;
};

Converted patched(std::string_view plot) {
  Converted result;
  zchart::MemorySource source(plot);
  zchart::MemorySink sink(result.svg);
  StringPatcher patcher(result.svg);
  result.outcome = convertPatching(source, sink, patcher);
  return result;
}

std::string bodyOf(const std::string& svg) {
  const std::size_t start = svg.find(">\n", svg.find("<g ")) + 2;
  return svg.substr(start, svg.find("</g>") - start);
}

bool sameReport(const ReadReport& a, const ReadReport& b) {
  return a.readFailed == b.readFailed && a.syntaxError == b.syntaxError && a.outOfBounds == b.outOfBounds &&
         a.commands == b.commands && a.ignored == b.ignored && a.ignoredMnemonics == b.ignoredMnemonics;
}

// Line and column of a byte, counted afresh: CR LF, LF and CR end lines.
PlotPosition positionOf(std::string_view plot, std::size_t offset) {
  PlotPosition position;
  position.offset = offset;
  for (std::size_t at = 0; at < offset; ++at) {
    const bool lineEnd = plot[at] == '\n' ? at == 0 || plot[at - 1] != '\r' : plot[at] == '\r';
    if (lineEnd) ++position.line;
    position.column = plot[at] == '\n' || plot[at] == '\r' ? 1 : position.column + 1;
  }
  return position;
}

void checkSyntaxError(std::string_view plot, const SyntaxError& error) {
  const std::uint64_t offset = error.position.offset;
  if (offset > plot.size()) fail("a syntax error past the end of the plot");
  const PlotPosition counted = positionOf(plot, static_cast<std::size_t>(offset));
  if (counted.line != error.position.line || counted.column != error.position.column) {
    fail("a syntax error at " + describe(error) + " lies at " + std::to_string(counted.line) + ":" +
         std::to_string(counted.column));
  }
  if (error.found.empty() != (offset == plot.size()) || error.found.size() > SyntaxError::kMaxFoundBytes ||
      plot.substr(static_cast<std::size_t>(offset), error.found.size()) != error.found) {
    fail("a syntax error shows other bytes than those at its place: " + describe(error));
  }
  if (error.expected.empty()) fail("a syntax error that expects nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // Each byte can draw up to 1440 chords: keep one run's output moderate.
  if (size > 64 * 1024) return 0;
  const std::string_view plot(reinterpret_cast<const char*>(bytes), size);

  const Converted whole = patched(plot);
  if (whole.outcome.writeFailed || whole.outcome.read.readFailed) fail("a memory conversion failed");
  SvgSummary summary;
  if (const std::string fault = checkSvg(whole.svg, &summary); !fault.empty()) fail(fault);
  for (const char* attribute : {"width", "height", "viewBox", "stroke-width"}) {
    if (!summary.rootAttributes.count(attribute)) fail(std::string("the root has no ") + attribute);
  }
  if (const auto& error = whole.outcome.read.syntaxError) checkSyntaxError(plot, *error);
  if (summary.comments.size() != (whole.outcome.read.complete() ? 0u : 1u)) {
    fail("the picture does not say that it stops short, or says so of a whole plot");
  }

  // Measured first, from the plot in blocks of 7 bytes.
  ReadReport measured;
  zchart::MemorySource first(plot, 7);
  const Extent extent = measure(first, measured);
  std::string known;
  {
    zchart::MemorySource second(plot);
    zchart::MemorySink sink(known);
    convertKnowing(second, sink, extent);
  }
  if (known != whole.svg || !sameReport(measured, whole.outcome.read)) {
    fail("measuring first gives another picture than patching the header");
  }

  // The nested layout, from the plot in blocks of 3 bytes: the same
  // drawing, however the plot arrives.
  std::string nested;
  ConversionOutcome nestedOutcome;
  {
    zchart::MemorySource source(plot, 3);
    zchart::MemorySink sink(nested);
    nestedOutcome = convertNested(source, sink);
  }
  if (const std::string fault = checkSvg(nested); !fault.empty()) fail("nested: " + fault);
  if (bodyOf(nested) != bodyOf(whole.svg) || !sameReport(nestedOutcome.read, whole.outcome.read)) {
    fail("the nested layout, read in other blocks, holds another drawing");
  }
  // Every stroke drawn: the same extent, so the same size field.
  PictureSettings everyStroke;
  everyStroke.everyStroke = true;
  std::string plain;
  {
    zchart::MemorySource source(plot);
    zchart::MemorySink sink(plain);
    StringPatcher patcher(plain);
    convertPatching(source, sink, patcher, everyStroke);
  }
  if (plain.substr(0, SvgWriter::kSizeFieldOffset + SvgWriter::kSizeFieldWidth) !=
      whole.svg.substr(0, SvgWriter::kSizeFieldOffset + SvgWriter::kSizeFieldWidth)) {
    fail("drawing each line once changes the picture's size");
  }
  // Every stroke again, from the plot in blocks of 5 bytes, too few for
  // a whole record to be read at once: the same strokes.
  std::string plainInBlocks;
  {
    zchart::MemorySource source(plot, 5);
    zchart::MemorySink sink(plainInBlocks);
    StringPatcher patcher(plainInBlocks);
    convertPatching(source, sink, patcher, everyStroke);
  }
  if (plainInBlocks != plain) fail("every stroke, read in other blocks, is another picture");

  // A title of the plot's first bytes and a limit that the plot's size
  // picks: whole and well-formed, within the limit.
  PictureSettings limited;
  limited.title = std::string(plot.substr(0, 64));
  limited.maxBytes = SvgWriter::smallestLimitFor(limited.title) + size % 4096;
  std::string small;
  ConversionOutcome smallOutcome;
  {
    zchart::MemorySource source(plot);
    zchart::MemorySink sink(small);
    StringPatcher patcher(small);
    smallOutcome = convertPatching(source, sink, patcher, limited);
  }
  if (small.size() > limited.maxBytes) fail("a picture past its size limit");
  if (const std::string fault = checkSvg(small); !fault.empty()) fail("limited: " + fault);
  if (!smallOutcome.tooLarge && small.size() - whole.svg.size() > 2 * xmlTextOf(limited.title).size() + 512) {
    fail("a picture within its limit is not the whole picture with its title");
  }

  const std::string view = "<svg viewBox=\"" + summary.rootAttributes["viewBox"] + "\" width=\"100%\"";
  const std::string stroke = "<use xlink:href=\"#plot\" stroke-width=\"" + summary.rootAttributes["stroke-width"] + "\"/>";
  if (nested.find(view) == std::string::npos || nested.find(stroke) == std::string::npos) {
    fail("the nested layout shows another view");
  }
  return 0;
}
