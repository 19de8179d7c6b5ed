/*
 * Turns the argument vector of zchart-svg into an Invocation, or into a UsageError at the first
 * argument it refuses. One pass over the CommandArguments reader writes option values straight
 * into the settings and collects operands by position. Checks that need the whole line, the number
 * of files and the room for the title, wait until that pass is done. The marker file is only named
 * here, not opened.
 */
#include "preview/command_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "io/command_arguments.h"
#include "io/quoted_bytes.h"

namespace zchart::preview {

namespace {

// --vswr and --q take up to this many values.
constexpr std::size_t kMaxCircles = 8;

// "2,3.5": up to kMaxCircles numbers, each finite and above `floor`.
std::optional<std::vector<double>> numberList(std::string_view list, double floor) {
  std::vector<double> values;
  for (;;) {
    const auto comma = list.find(',');
    // Without a comma find() gives npos, and substr() then takes the whole rest. "2,3.5" yields
    // "2", then "3.5"; an empty item, as after the comma in "2,", fails in from_chars and refuses
    // the whole list.
    const std::string_view item = list.substr(0, comma);
    double value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    // The negated comparison also refuses NaN, which from_chars reads from "nan"; isfinite()
    // catches "inf". The size is tested before the push, so a ninth number refuses the list
    // instead of being dropped.
    if (error != std::errc() || end != item.data() + item.size() || !(value > floor) || !std::isfinite(value) ||
        values.size() == kMaxCircles) {
      return std::nullopt;
    }
    values.push_back(value);
    if (comma == std::string_view::npos) return values;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

std::variant<Invocation, UsageError> parseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  // Help counts only when it stands alone; beside other arguments the loop below has no branch for
  // it.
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
      // from_chars runs over all the digits even when the value overflows, so end tells a plain
      // number that is too large from one with trailing text: 99999999999999999999 gets this
      // message, 99999999999999999999x the next one.
      if (error == std::errc::result_out_of_range && end == value->data() + value->size()) {
        return UsageError{"--max-output takes at most " + std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                          " bytes, not " + shownBytes(*value, kShownBytes)};
      }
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
    } else if (name == "--markers") {
      const auto value = reader.valueOf(*argument);
      // An empty path is refused because an empty markerPath means no markers; an empty title, by
      // contrast, passes.
      if (!value || value->empty()) return UsageError{"--markers needs a marker file"};
      invocation.markerPath = std::string(*value);
    } else if (name == "--admittance" || name == "--cursor") {
      if (argument->attached) return UsageError{std::string(name) + " takes no value"};
      (name == "--cursor" ? invocation.settings.annotations.cursor : invocation.settings.annotations.admittanceGrid) =
          true;
    } else if (name == "--vswr" || name == "--q" || name == "--z0") {
      const bool vswr = name == "--vswr";
      const bool z0 = name == "--z0";
      const std::string what = vswr ? "ratios above 1" : z0 ? "a number of ohms above 0" : "numbers above 0";
      const auto value = reader.valueOf(*argument);
      if (!value) return UsageError{std::string(name) + " needs " + what};
      const auto values = numberList(*value, vswr ? 1.0 : 0.0);
      // --z0 shares the list parser, so "50,75" parses and is turned down here by its count.
      if (!values || (z0 && values->size() != 1)) {
        return UsageError{std::string(name) + " takes " +
                          (z0 ? what : "up to eight " + what + ", separated by commas") + ", not " +
                          shownBytes(*value, kShownBytes)};
      }
      // A repeated option replaces its earlier value or list: "--vswr 2 --vswr 3" keeps 3 alone.
      auto& annotations = invocation.settings.annotations;
      if (z0) {
        annotations.reference = values->front();
      } else {
        (vswr ? annotations.vswrCircles : annotations.qArcs) = *values;
      }
    } else {
      return UsageError{"unknown option " + shownBytes(name, kShownBytes)};
    }
  }
  if (files.size() != 2) return UsageError{};
  // Compared only now because --title may follow --max-output. A maxBytes of 0 skips the test.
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
