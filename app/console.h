#ifndef ZCHART_APP_CONSOLE_H
#define ZCHART_APP_CONSOLE_H

#include <string_view>

#include "io/buffered_output.h"

namespace zchart {

// Standard output. Shown at once on a terminal, so that the progress dots
// appear one by one; otherwise buffered until finish().
class Console {
 public:
  Console(ByteSink& sink, bool showAtOnce) : output_(sink), showAtOnce_(showAtOnce) {}

  void print(std::string_view text);
  void printInteger(std::int64_t value);
  void finish() { output_.flush(); }

 private:
  BufferedOutput output_;
  bool showAtOnce_;
};

}  // namespace zchart

#endif
