#ifndef ZCHART_TESTS_SUPPORT_ZCHART_PROCESS_H
#define ZCHART_TESTS_SUPPORT_ZCHART_PROCESS_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zchart {

struct ProcessResult {
  int status;  // -1 when the process did not exit normally
  std::string console;
  long peakResidentKilobytes;
};

// Runs the built zchart in `folder` with its standard output captured.
// When `feedInput` is given, standard input is a pipe whose write end it
// receives (and must not close).
ProcessResult runZchart(const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments,
                        const std::function<void(int)>& feedInput = {});

// Writes all of `bytes` to a descriptor; false when the reader went away.
bool writeAllTo(int descriptor, std::string_view bytes);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zchart

#endif
