/*
 * Runs the zchart-svg binary through the shared runProgram helper, translating the options into
 * its ProcessOptions and its result back into an SvgProcessResult.
 */
#include "svg_process.h"

#include <unistd.h>

#include "support/zchart_process.h"

namespace zchart::preview {

SvgProcessResult runZchartSvg(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                              const SvgProcessOptions& options) {
  using Output = SvgProcessOptions::Output;
  ProcessOptions process;
  switch (options.output) {
    case Output::File: process.output = ProcessOptions::Output::Captured; break;
    case Output::Pipe: process.output = ProcessOptions::Output::CapturedPipe; break;
    case Output::ReaderGone: process.output = ProcessOptions::Output::ReaderGone; break;
    case Output::Descriptor: process.output = ProcessOptions::Output::Descriptor; break;
  }
  process.outputDescriptor = options.outputDescriptor;
  process.inputDescriptor = options.inputDescriptor;
  // Wrapped only when set, because calling an empty std::function throws.
  if (options.feedInput) {
    process.feedInput = [&options](int pipe) {
      options.feedInput(pipe);
      // A pipe's reader sees the end of its input only once the write end is closed, so this
      // follows as soon as feeding returns.
      close(pipe);
    };
  }
  const ProcessResult result = runProgram(ZCHART_SVG_BINARY, folder, arguments, process);
  return {result.status, result.console, result.errors, result.peakResidentKilobytes};
}

}  // namespace zchart::preview
