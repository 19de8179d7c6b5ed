#include "touchstone/file_name_ports.h"

#include <limits>
#include <string>

#include "touchstone/decimal_number.h"
#include "touchstone/option_line.h"

namespace zchart::touchstone {

int portCountFromFileName(std::string_view path) {
  const std::string lower = normalisedWord(path.substr(path.find_last_of('/') + 1));
  const auto dot = lower.find_last_of('.');
  if (dot == std::string::npos) return 0;
  const std::string_view extension = std::string_view(lower).substr(dot + 1);
  if (extension.size() < 3 || extension.front() != 's' || extension.back() != 'p') return 0;
  const std::string_view digits = extension.substr(1, extension.size() - 2);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  // A count too large for an int is still a count, larger than any the
  // reader takes.
  return parseCount(digits).value_or(std::numeric_limits<int>::max());
}

}  // namespace zchart::touchstone
