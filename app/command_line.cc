#include "app/command_line.h"

#include <string>

#include "app/messages.h"
#include "app/resolution.h"
#include "app/run_sequence.h"
#include "io/file_identity.h"
#include "io/file_streams.h"
#include "io/quoted_bytes.h"
#include "paths/processor_path.h"

namespace zchart {

namespace {

int cannotOpen(Console& console, std::string_view fileName) {
  console.print(messages::kCannotOpen);
  console.printFileName(fileName);
  console.print(messages::kLineEnd);
  return kExitFailure;
}

// A regular file or a pipe written both as one of the run's files and as a
// standard stream would interleave the two.
bool sharesAStream(const std::optional<FileIdentity>& file, const FileSink& stream) {
  return file && file->kind != FileIdentity::Kind::Other && isOneOf(file, stream.identity());
}

Console::Display displayFor(const FileSink& stream) {
  return stream.isTerminal() ? Console::Display::AtOnce : Console::Display::Buffered;
}

}  // namespace

int runCommandLine(std::span<char* const> arguments, StandardStreams streams, Console& console) {
  // Only for tests and benchmarks, which must not measure another path
  // than the one they name; so refused before anything else, on standard
  // error.
  if (const char* const refused = refusedForcedPath()) {
    std::string message(messages::kForcedPathRefusedStart);
    message.append(quotedBytes(refused, kShownBytes)).append(messages::kForcedPathRefusedEnd);
    streams.error.writeAll(message);
    return kExitFailure;
  }
  if (arguments.size() < 2) {
    console.print(messages::kUsage);
    return kExitSuccess;
  }
  const std::string dataFileName = arguments[0];
  const std::string plotFileName = arguments[1];

  auto dataFile = FileSource::open(dataFileName);
  if (!dataFile) return cannotOpen(console, dataFileName);
  const auto dataIdentity = dataFile->identity();
  // The console never writes on the data file: with standard output there,
  // the run stops before the plot file is touched, and says so on
  // standard error unless that is the data file too.
  if (sharesAStream(dataIdentity, streams.output)) {
    if (sharesAStream(dataIdentity, streams.error)) {
      console.silence();
    } else {
      console.switchTo(streams.error, displayFor(streams.error));
    }
    dataFile->close();
    console.print(messages::kCannotWrite);
    console.printFileName(dataFileName);
    console.print(messages::kLineEnd);
    return kExitFailure;
  }
  // Opened without emptying, so that the data file survives being named
  // as the plot file too.
  auto plotFile = FileSink::openForWriting(plotFileName);
  const auto plotIdentity = plotFile ? plotFile->identity() : std::nullopt;
  if (!plotFile || isOneOf(plotIdentity, dataIdentity) || !plotFile->discardContents()) {
    dataFile->close();
    return cannotOpen(console, plotFileName);
  }
  plotFile->keepWholeLinesOnFailure();

  if (sharesAStream(plotIdentity, streams.output)) {
    if (sharesAStream(plotIdentity, streams.error) || sharesAStream(dataIdentity, streams.error)) {
      console.silence();
    } else {
      console.switchTo(streams.error, displayFor(streams.error));
    }
  }
  // A third argument counts only when it is the last one.
  const std::int16_t resolution = arguments.size() == 3 ? convertResolution(arguments[2]) : 1;
  return runSequence(*dataFile, *plotFile, plotFileName, resolution, console);
}

}  // namespace zchart
