#ifndef ZCHART_TESTS_SUPPORT_ZCHART_PROCESS_H
#define ZCHART_TESTS_SUPPORT_ZCHART_PROCESS_H

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zchart {

struct ProcessOptions {
  // Where standard output goes: a file that becomes ProcessResult::console,
  // a pipe read to its end into ProcessResult::console, a named path (a
  // terminal, a file), a pipe whose reader has already gone, a descriptor
  // of the caller's (shared with the program, offset and flags included,
  // as a shell's redirection shares it), or nowhere.
  enum class Output { Captured, CapturedPipe, Path, ReaderGone, Descriptor, Closed };
  Output output = Output::Captured;
  std::filesystem::path outputPath;
  int outputDescriptor = -1;
  // Standard input is a pipe whose write end this receives, and must close,
  // while the program runs, or a descriptor of the caller's (shared, offset
  // included); otherwise it is inherited.
  std::function<void(int)> feedInput;
  int inputDescriptor = -1;
  // Starts the program with standard input or standard error closed.
  bool closeInput = false;
  bool closeError = false;
  // The largest file the program may write, in bytes.
  std::optional<long> fileSizeLimit;
};

struct ProcessResult {
  int status;  // -1 when the process did not exit normally
  std::string console;
  std::string errors;  // standard error
  long peakResidentKilobytes;
};

// Runs `binary` in `folder`, with every signal at its default disposition,
// as a shell would start it; in a cross build, under the emulator that
// ZCHART_EMULATOR names (its words as string literals, separated by commas).
ProcessResult runProgram(const std::string& binary, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// runProgram for the built zchart.
ProcessResult runZchart(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                        const ProcessOptions& options = {});

// Writes all of `bytes` to a descriptor; false when the reader went away.
bool writeAllTo(int descriptor, std::string_view bytes);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zchart

#endif
