#ifndef ZCHART_TOUCHSTONE_OPTION_LINE_H
#define ZCHART_TOUCHSTONE_OPTION_LINE_H

#include <optional>
#include <string>
#include <string_view>

#include "touchstone/network_description.h"

namespace zchart::touchstone {

// Reads the fields after '#' one word at a time, in any order, ignoring case.
class OptionLineParser {
 public:
  // Takes the next word; an explanation of what was expected when it
  // fits no field.
  std::optional<std::string> addWord(std::string_view word);
  // An explanation when the line ended inside a field ("R" without a value).
  std::optional<std::string> finish() const;
  const OptionLine& options() const { return options_; }

 private:
  enum Field { kUnit, kKind, kFormat, kResistance, kFieldCount };
  // Refuses a field given twice, which would otherwise leave the last word
  // in force without a word said.
  std::optional<std::string> take(Field field, std::string_view word);

  OptionLine options_;
  bool awaitingResistance_ = false;
  // Each field's word as the line gave it; empty while not given.
  std::string given_[kFieldCount];
};

// `text` in lower case, runs of blanks and tabs as one blank, none at the
// ends: how keywords and option fields are compared.
std::string normalisedWord(std::string_view text);

}  // namespace zchart::touchstone

#endif
