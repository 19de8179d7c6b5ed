// zchart-svg [OPTIONS] PLOTFILE SVGFILE: draws an HP-GL plot (zchart's, or any other
// in plot units) as an SVG picture. Messages go to standard error, so that
// SVGFILE may be /dev/stdout.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "io/standard_streams.h"
#include "preview/command_line.h"
#include "preview/svg_conversion.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSvgLost = 255;

constexpr std::string_view kUsage =
    "usage: zchart-svg [--title TEXT] [--max-output BYTES] [--every-stroke] PLOTFILE SVGFILE\n"
    "Draws the HP-GL plot PLOTFILE (such as zchart writes) as the SVG picture SVGFILE.\n"
    "Either may be a pipe; - is standard input as PLOTFILE, standard output as SVGFILE.\n"
    "  --title TEXT        the picture's title, also written above the chart\n"
    "  --max-output BYTES  stop the picture before it grows past BYTES (8192 at least)\n"
    "  --every-stroke      draw every stroke as often as the plot does, not once at its last drawing\n";

void say(const std::string& text) {
  std::fputs(("zchart-svg: " + text + "\n").c_str(), stderr);
}

// "PLOTFILE:line:column: ..." as compilers write it, so that editors can
// go to the place.
void sayWhere(const std::string& plotPath, const zchart::preview::SyntaxError& error) {
  const std::string message = std::string(plotPath).append(":").append(describe(error)).append("\n");
  std::fputs(message.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  zchart::prepareStandardStreams();
  const auto parsed = zchart::preview::parseCommandLine(argc, argv);
  if (const auto* error = std::get_if<zchart::preview::UsageError>(&parsed)) {
    if (!error->message.empty()) say(error->message);
    std::fputs(kUsage.data(), stderr);
    return kExitUsage;
  }
  const auto& invocation = std::get<zchart::preview::Invocation>(parsed);
  if (invocation.help) {
    std::fputs(kUsage.data(), stdout);
    return kExitSuccess;
  }
  const std::string& plotPath = invocation.plotPath;
  const std::string& svgPath = invocation.svgPath;
  using zchart::preview::FileStatus;
  const auto result = zchart::preview::convertFile(plotPath, svgPath, invocation.settings);
  if (result.read.ignored > 0) {
    say("ignored " + std::to_string(result.read.ignored) +
        (result.read.ignored == 1 ? " command" : " commands") +
        " it does not draw: " + result.read.ignoredMnemonics);
  }
  switch (result.status) {
    case FileStatus::Done:
      return kExitSuccess;
    case FileStatus::CannotOpenPlot:
      say("cannot open the plot file " + plotPath);
      return kExitFailure;
    case FileStatus::SameFile:
      say(svgPath + " is the plot file itself; it is left as it is");
      return kExitFailure;
    case FileStatus::CannotCreateSvg:
      say("cannot create the SVG file " + svgPath);
      return kExitFailure;
    case FileStatus::SyntaxError:
      sayWhere(plotPath, *result.read.syntaxError);
      return kExitFailure;
    case FileStatus::ReadFailed:
      say("read error in the plot file " + plotPath + "; the picture shows what came before it");
      return kExitFailure;
    case FileStatus::TooLarge:
      say("the SVG file " + svgPath + " would be larger than " + std::to_string(invocation.settings.maxBytes) +
          " bytes (--max-output); the picture stops short there");
      return kExitFailure;
    case FileStatus::WriteFailed:
      say("write error on the SVG file " + svgPath);
      return kExitSvgLost;
  }
  return kExitFailure;
}
