#include "preview/command_line.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "io/command_arguments.h"
#include "io/quoted_bytes.h"

namespace zchart::preview {

std::variant<Invocation, UsageError> parseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    invocation.help = true;
    return invocation;
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  CommandArguments reader(arguments);
  std::vector<std::string> files;
  while (const std::optional<CommandArgument> argument = reader.next()) {
    const std::string_view name = argument->text;
    if (argument->kind == CommandArgument::Kind::Operand) {
      files.emplace_back(name);
    } else if (name == "--max-output") {
      const auto value = reader.valueOf(*argument);
      if (!value) return UsageError{"--max-output needs a number of bytes"};
      std::uint64_t bytes = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), bytes);
      if (error != std::errc() || end != value->data() + value->size() || bytes < SvgWriter::kSmallestLimit) {
        return UsageError{"--max-output takes a whole number of bytes from " +
                          std::to_string(SvgWriter::kSmallestLimit) + " up, not " + shownBytes(*value, kShownBytes)};
      }
      invocation.settings.maxBytes = bytes;
    } else if (name == "--every-stroke") {
      if (argument->attached) return UsageError{"--every-stroke takes no value"};
      invocation.settings.everyStroke = true;
    } else if (name == "--title") {
      const auto value = reader.valueOf(*argument);
      if (!value) return UsageError{"--title needs a text"};
      invocation.settings.title = std::string(*value);
    } else {
      return UsageError{"unknown option " + shownBytes(name, kShownBytes)};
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
