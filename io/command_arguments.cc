/*
 * Walks the arguments with one index that next() and valueOf() both advance, so an option's value
 * must be asked for before the following next().
 */
#include "io/command_arguments.h"

#include "io/file_streams.h"

namespace zchart {

std::optional<CommandArgument> CommandArguments::next() {
  if (next_ == arguments_.size()) return std::nullopt;
  const std::string_view argument = arguments_[next_++];
  if (optionsEnded_ || argument == kStandardStreamName || !argument.starts_with('-')) {
    return CommandArgument{CommandArgument::Kind::Operand, argument, std::nullopt};
  }
  if (argument == "--") {
    optionsEnded_ = true;
    // Recurses once at most, since the flag now makes everything an operand.
    return next();
  }
  if (argument.starts_with("--")) {
    // Splits at the first '=': "--a=b=c" gives "--a" and "b=c".
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      return CommandArgument{CommandArgument::Kind::Option, argument.substr(0, equals), argument.substr(equals + 1)};
    }
  }
  return CommandArgument{CommandArgument::Kind::Option, argument, std::nullopt};
}

std::optional<std::string_view> CommandArguments::valueOf(const CommandArgument& option) {
  // An empty attached value, as in "--name=", still counts.
  if (option.attached) return option.attached;
  if (next_ == arguments_.size()) return std::nullopt;
  return arguments_[next_++];
}

}  // namespace zchart
