#include "app/console.h"

namespace zchart {

void Console::print(std::string_view text) {
  output_.write(text);
  showIfAtOnce();
}

void Console::printInteger(std::int64_t value) {
  output_.writeInteger(value);
  showIfAtOnce();
}

void Console::switchTo(ByteSink& sink, Display display) {
  output_.flush();
  target_.retarget(&sink);
  display_ = display;
}

void Console::silence() {
  output_.flush();
  target_.retarget(nullptr);
}

}  // namespace zchart
