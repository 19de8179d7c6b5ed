#include "app/console.h"

namespace zchart {

void Console::print(std::string_view text) {
  output_.write(text);
  if (showAtOnce_) output_.flush();
}

void Console::printInteger(std::int64_t value) {
  output_.writeInteger(value);
  if (showAtOnce_) output_.flush();
}

}  // namespace zchart
