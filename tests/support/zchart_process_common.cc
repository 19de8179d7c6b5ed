/*
 * Ties runProgram to the binary that ZCHART_BINARY names at build time, and moves whole files to
 * and from strings.
 */
#include "support/zchart_process.h"

#include <fstream>
#include <iterator>

// The parts of starting zchart that are alike on every platform.
namespace zchart {

ProcessResult runZchart(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                        const ProcessOptions& options) {
  return runProgram(ZCHART_BINARY, folder, arguments, options);
}

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs intact on Windows. A file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zchart
