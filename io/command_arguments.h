#ifndef ZCHART_IO_COMMAND_ARGUMENTS_H
#define ZCHART_IO_COMMAND_ARGUMENTS_H

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace zchart {

// One argument of a companion's command line.
struct CommandArgument {
  enum class Kind { Option, Operand };
  Kind kind;
  // An option's name with its dashes ("-o", "--port"), or an operand: a
  // file, where "-" is a standard stream.
  std::string_view text;
  // The value written after '=' in "--name=value".
  std::optional<std::string_view> attached;
};

// Reads the companions' command lines, in order: an argument that starts
// with '-' is an option, but "-" alone; "--name=value" is an option with its
// value attached; "--" ends the options, and every argument after it is an
// operand.
class CommandArguments {
 public:
  explicit CommandArguments(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  // The next argument; nullopt after the last.
  std::optional<CommandArgument> next();
  // The value of `option`: the one attached, else the next argument,
  // whatever it starts with; nullopt when none is left.
  std::optional<std::string_view> valueOf(const CommandArgument& option);

 private:
  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
};

}  // namespace zchart

#endif
