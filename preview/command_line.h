#ifndef ZCHART_PREVIEW_COMMAND_LINE_H
#define ZCHART_PREVIEW_COMMAND_LINE_H

#include <string>
#include <variant>

#include "preview/svg_writer.h"

namespace zchart::preview {

// What zchart-svg was asked to do.
struct Invocation {
  bool help = false;
  std::string plotPath;
  std::string svgPath;
  PictureSettings settings;
  // --markers: the marker file to read into settings.annotations; empty
  // without.
  std::string markerPath;
};

// Why the command line was refused: a line for standard error, before
// the usage text.
struct UsageError {
  std::string message;  // empty when the arguments are merely too few or too many
};

// zchart-svg [--max-output BYTES] [--title TEXT] [--every-stroke] [--markers FILE]
// [--admittance] [--vswr V,...] [--q Q,...] [--cursor] [--z0 OHMS] PLOTFILE SVGFILE, or
// --help alone. "-" is a file: standard input or output.
// Options may stand anywhere before "--", their values in the next argument
// or after '=' ("--title=Filter"); after "--" every argument is a file.
std::variant<Invocation, UsageError> parseCommandLine(int argc, const char* const* argv);

}  // namespace zchart::preview

#endif
