#include "svg_process.h"

#include <unistd.h>

#include "support/zchart_process.h"

namespace zchart::preview {

SvgProcessResult runZchartSvg(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                              const SvgProcessOptions& options) {
  using Output = SvgProcessOptions::Output;
  ProcessOptions process;
  process.output = options.output == Output::File   ? ProcessOptions::Output::Captured
                   : options.output == Output::Pipe ? ProcessOptions::Output::CapturedPipe
                                                    : ProcessOptions::Output::ReaderGone;
  if (options.feedInput) {
    process.feedInput = [&options](int pipe) {
      options.feedInput(pipe);
      close(pipe);
    };
  }
  const ProcessResult result = runProgram(ZCHART_SVG_BINARY, folder, arguments, process);
  return {result.status, result.console, result.errors, result.peakResidentKilobytes};
}

}  // namespace zchart::preview
