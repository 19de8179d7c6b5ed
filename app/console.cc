#include "app/console.h"

#include "app/messages.h"

namespace zchart {

void Console::print(std::string_view text) {
  writePendingDots();
  output_.write(text);
  showIfAtOnce();
}

void Console::printInteger(std::int64_t value) {
  writePendingDots();
  output_.writeInteger(value);
  showIfAtOnce();
}

void Console::printDotAtOnce() { print(std::string_view(&messages::kProgressDot, 1)); }

void Console::writePendingDots() {
  output_.writeRepeated(messages::kProgressDot, pendingDots_);
  pendingDots_ = 0;
}

void Console::switchTo(ByteSink& sink, Display display) {
  writePendingDots();
  output_.flush();
  target_.retarget(&sink);
  display_ = display;
}

void Console::silence() {
  writePendingDots();
  output_.flush();
  target_.retarget(nullptr);
}

void Console::finish() {
  writePendingDots();
  output_.flush();
}

}  // namespace zchart
