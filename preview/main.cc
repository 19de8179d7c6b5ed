// zchart-svg [OPTIONS] PLOTFILE SVGFILE: draws an HP-GL plot (zchart's, or any other
// in plot units) as an SVG picture. Messages go to standard error, so that
// SVGFILE may be /dev/stdout.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "io/exit_status.h"
#include "io/no_wildcards.h"
#include "io/quoted_bytes.h"
#include "io/standard_streams.h"
#include "preview/command_line.h"
#include "preview/marker_file.h"
#include "preview/svg_conversion.h"

namespace {

namespace status = zchart::exit_status;

// Views a whole literal, so a terminating null follows its last byte; main passes data() to fputs,
// which depends on that.
constexpr std::string_view kUsage =
    "usage: zchart-svg [--title TEXT] [--max-output BYTES] [--every-stroke] [--markers FILE]\n"
    "                  [--admittance] [--vswr V,...] [--q Q,...] [--cursor [--z0 OHMS]] [--] PLOTFILE SVGFILE\n"
    "Draws the HP-GL plot PLOTFILE (such as zchart writes) as the SVG picture SVGFILE.\n"
    "Either may be a pipe; - is standard input as PLOTFILE, standard output as SVGFILE.\n"
    "  --title TEXT        the picture's title, also written above the chart\n"
    "  --max-output BYTES  stop the picture before it grows past BYTES (8192 at least)\n"
    "  --every-stroke      draw every stroke as often as the plot does, not once at its last drawing\n"
    "  --markers FILE      draw the markers of zchart-touchstone's marker file, and their table\n"
    "  --admittance        draw the admittance grid under the marks\n"
    "  --vswr V[,V...]     draw constant-VSWR circles; --q Q[,Q...] constant-Q arcs\n"
    "  --cursor            read out the impedance under the mouse in a browser (--z0 OHMS: its Z0)\n";

// A file named in a message.
std::string shown(const std::string& path) { return zchart::shownBytes(path, zchart::kShownBytes); }

// Builds the whole line first and writes it with a single call.
void say(const std::string& text) {
  std::fputs(("zchart-svg: " + text + "\n").c_str(), stderr);
}

// "PLOTFILE:line:column: ..." as compilers write it, so that editors can
// go to the place.
void sayWhere(const std::string& plotPath, const zchart::preview::SyntaxError& error) {
  const std::string message = zchart::shownFileName(plotPath).append(":").append(describe(error)).append("\n");
  std::fputs(message.c_str(), stderr);
}

}  // namespace

// Settles everything that depends on the arguments and the marker file before convertFile runs, so
// a mistake there ends the program before the conversion starts. Each outcome maps to one exit
// status.
int main(int argc, char** argv) {
  zchart::prepareStandardStreams();
  const auto parsed = zchart::preview::parseCommandLine(argc, argv);
  if (const auto* error = std::get_if<zchart::preview::UsageError>(&parsed)) {
    // An empty message means that the usage text alone is the answer.
    if (!error->message.empty()) say(error->message);
    std::fputs(kUsage.data(), stderr);
    return status::kCommandLine;
  }
  // A copy, as parsed is const and the markers are still to be put into the settings.
  auto invocation = std::get<zchart::preview::Invocation>(parsed);
  if (invocation.help) {
    // Help that was asked for is a result and goes to standard output; after a usage error the
    // same text goes to standard error.
    std::fputs(kUsage.data(), stdout);
    return status::kDone;
  }
  if (!invocation.markerPath.empty()) {
    auto markers = zchart::preview::readMarkerFile(invocation.markerPath);
    if (const auto* error = std::get_if<zchart::preview::MarkerFileError>(&markers)) {
      say(error->line == 0 ? error->message + " " + shown(invocation.markerPath)
                           : shown(invocation.markerPath) + ":" + std::to_string(error->line) + ": " + error->message);
      return status::kInputUnreadable;
    }
    // Has to happen before smallestLimitFor, which takes the annotations into account.
    invocation.settings.annotations.markers = std::move(std::get<zchart::preview::MarkerFile>(markers));
  }
  const std::uint64_t smallest = zchart::preview::SvgWriter::smallestLimitFor(invocation.settings.title,
                                                                              invocation.settings.annotations);
  // A limit of 0 passes untested. The bound grows out of the title and annotations at hand, so it
  // can be tested only now, not while the options are parsed.
  if (invocation.settings.maxBytes != 0 && invocation.settings.maxBytes < smallest) {
    say("--max-output " + std::to_string(invocation.settings.maxBytes) +
        " leaves no room for the markers and overlays; it takes " + std::to_string(smallest) + " at least");
    std::fputs(kUsage.data(), stderr);
    return status::kCommandLine;
  }
  const std::string& plotPath = invocation.plotPath;
  const std::string& svgPath = invocation.svgPath;
  using zchart::preview::FileStatus;
  const auto result = zchart::preview::convertFile(plotPath, svgPath, invocation.settings);
  // Reported whatever the status, ahead of the message for it; ignored commands alone do not
  // change the exit status.
  if (result.read.ignored > 0) {
    say("ignored " + std::to_string(result.read.ignored) +
        (result.read.ignored == 1 ? " command" : " commands") +
        " it does not draw: " + result.read.ignoredMnemonics);
  }
  switch (result.status) {
    case FileStatus::Done:
      return status::kDone;
    case FileStatus::CannotOpenPlot:
      say("cannot open the plot file " + shown(plotPath));
      return status::kInputUnreadable;
    // Counts as a command-line mistake, since the two paths given name one file.
    case FileStatus::SameFile:
      say(shown(svgPath) + " is the plot file itself; it is left as it is");
      return status::kCommandLine;
    case FileStatus::CannotCreateSvg:
      say("cannot create the SVG file " + shown(svgPath));
      return status::kOutputIncomplete;
    case FileStatus::SyntaxError:
      // Relies on convertFile filling in syntaxError whenever it returns this status; the optional
      // is not tested here. The next case relies on outOfBounds in the same way.
      sayWhere(plotPath, *result.read.syntaxError);
      return status::kInputUnreadable;
    case FileStatus::OutOfBounds:
      std::fputs((zchart::shownFileName(plotPath) + ":" +
                  describe(*result.read.outOfBounds, zchart::preview::HpglReader::kLargestNumber) +
                  "; the picture stops there\n")
                     .c_str(),
                 stderr);
      return status::kInputUnreadable;
    // The picture exists but is partial, so the exit status still tells a script that the input
    // was not read to its end.
    case FileStatus::ReadFailed:
      say("read error in the plot file " + shown(plotPath) + "; the picture shows what came before it");
      return status::kInputUnreadable;
    // The input was good here; it is the output that is cut short, hence the other status.
    case FileStatus::TooLarge:
      say("the SVG file " + shown(svgPath) + " would be larger than " +
          std::to_string(invocation.settings.maxBytes) + " bytes (--max-output); the picture stops short there");
      return status::kOutputIncomplete;
    case FileStatus::PlotChanged:
      say("the plot file " + shown(plotPath) + " changed between its two readings; the picture is of neither");
      return status::kInputUnreadable;
    case FileStatus::WriteFailed:
      say("write error on the SVG file " + shown(svgPath));
      return status::kOutputIncomplete;
  }
  // Reached only by a status that has no case above; it counts as a failure.
  return status::kOutputIncomplete;
}
