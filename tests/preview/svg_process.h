#ifndef ZCHART_TESTS_PREVIEW_SVG_PROCESS_H
#define ZCHART_TESTS_PREVIEW_SVG_PROCESS_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zchart::preview {

struct SvgProcessOptions {
  // Standard output: a file read back, a pipe read to its end, a pipe
  // whose reader has already gone, or outputDescriptor, shared as a
  // shell's redirection shares it.
  enum class Output { File, Pipe, ReaderGone, Descriptor };
  Output output = Output::File;
  // Standard input is a pipe fed by this, which the caller closes after it,
  // or inputDescriptor; otherwise it is inherited.
  std::function<void(int)> feedInput;
  int outputDescriptor = -1;
  int inputDescriptor = -1;
};

struct SvgProcessResult {
  int status;  // -1 when the process did not exit normally
  std::string output;
  std::string errors;
  long peakResidentKilobytes;
};

// Runs the built zchart-svg in `folder` with default signal dispositions.
SvgProcessResult runZchartSvg(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                              const SvgProcessOptions& options = {});

}  // namespace zchart::preview

#endif
