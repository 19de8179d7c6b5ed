#ifndef ZCHART_TESTS_SUPPORT_CASE_NAMES_H
#define ZCHART_TESTS_SUPPORT_CASE_NAMES_H

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace zchart {

// A parameterised case's name in ctest: its place among the cases, then
// the start of its text with signs, points and blanks spelled out and any
// other byte a test name may not hold as "_".
inline std::string caseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string name = "case" + std::to_string(index);
  if (!text.empty()) name += '_';
  for (const char c : text.substr(0, kLongest)) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == '-') {
      name += "minus";
    } else if (c == '+') {
      name += "plus";
    } else if (c == '.') {
      name += "point";
    } else if (c == ' ') {
      name += "blank";
    } else {
      name += '_';
    }
  }
  return name;
}

}  // namespace zchart

#endif
