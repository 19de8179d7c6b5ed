#include "preview/command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace zchart::preview {

namespace {

// An argument echoed in a message is cut to this many bytes.
constexpr std::size_t kMaxEchoedBytes = 64;

std::string echoed(std::string_view argument) {
  if (argument.size() <= kMaxEchoedBytes) return std::string(argument);
  return std::string(argument.substr(0, kMaxEchoedBytes)) + "...";
}

}  // namespace

std::variant<Invocation, UsageError> parseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    invocation.help = true;
    return invocation;
  }
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      files.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--max-output") {
      if (i + 1 == argc) return UsageError{"--max-output needs a number of bytes"};
      const std::string_view value = argv[++i];
      std::uint64_t bytes = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
      if (error != std::errc() || end != value.data() + value.size() || bytes < SvgWriter::kSmallestLimit) {
        return UsageError{"--max-output takes a whole number of bytes from " +
                          std::to_string(SvgWriter::kSmallestLimit) + " up, not " + echoed(value)};
      }
      invocation.settings.maxBytes = bytes;
    } else if (argument == "--every-stroke") {
      invocation.settings.everyStroke = true;
    } else if (argument == "--title") {
      if (i + 1 == argc) return UsageError{"--title needs a text"};
      invocation.settings.title = argv[++i];
    } else {
      return UsageError{"unknown option " + echoed(argument)};
    }
  }
  if (files.size() != 2) return UsageError{};
  const std::uint64_t smallest = SvgWriter::smallestLimitFor(invocation.settings.title);
  if (invocation.settings.maxBytes != 0 && invocation.settings.maxBytes < smallest) {
    return UsageError{"--max-output " + std::to_string(invocation.settings.maxBytes) +
                      " leaves no room for the title; it takes " + std::to_string(smallest) + " at least"};
  }
  invocation.plotPath = files[0];
  invocation.svgPath = files[1];
  return invocation;
}

}  // namespace zchart::preview
