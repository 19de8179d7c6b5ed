/*
 * Each print operation first writes out the counted dots, so that dots and text keep their order,
 * then flushes if the display is AtOnce. Switching and silencing flush while the old target is
 * still set; otherwise bytes already buffered would go to the new target or be dropped.
 */
#include "app/console.h"

#include "app/messages.h"

namespace zchart {

void Console::print(std::string_view text) {
  writePendingDots();
  output_.write(text);
  showIfAtOnce();
}

void Console::printFileName(std::string_view name) {
  writePendingDots();
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::size_t shownUpTo = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    // Writes the unescaped run before this byte: a tab between a and b gives a, \x09, b. Bytes
    // from 0x80 up pass unchanged.
    output_.write(name.substr(shownUpTo, i - shownUpTo));
    const char escape[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    output_.write(std::string_view(escape, sizeof escape));
    shownUpTo = i + 1;
  }
  output_.write(name.substr(shownUpTo));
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
