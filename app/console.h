#ifndef ZCHART_APP_CONSOLE_H
#define ZCHART_APP_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/buffered_output.h"

namespace zchart {

// Where the console text goes. Shown at once on a terminal, so that the
// progress dots appear one by one; otherwise buffered until finish(), and
// the dots counted and written in bulk before whatever follows them. Once a
// write fails, the console stays silent and the run goes on.
class Console {
 public:
  enum class Display { AtOnce, Buffered };

  Console(ByteSink& sink, Display display) : target_(&sink), display_(display) {}

  void print(std::string_view text);
  // A name as typed, but with each control byte (0x00 to 0x1F, 0x7F) as
  // \xHH, so that a file name cannot drive the terminal.
  void printFileName(std::string_view name);
  void printInteger(std::int64_t value);
  void printProgressDots(std::size_t count) {
    if (display_ == Display::AtOnce) {
      for (std::size_t i = 0; i < count; ++i) printDotAtOnce();
    } else {
      pendingDots_ += count;
    }
  }
  // Sends everything printed from now on to `sink`; what was printed so far
  // is written out first.
  void switchTo(ByteSink& sink, Display display);
  // Drops everything printed from now on.
  void silence();
  void finish();

 private:
  // Forwards to the current destination, so that the buffer can stay.
  class Target final : public ByteSink {
   public:
    explicit Target(ByteSink* sink) : sink_(sink) {}
    bool writeAll(std::span<const char> bytes) override { return !sink_ || sink_->writeAll(bytes); }
    bool close() override { return true; }
    void retarget(ByteSink* sink) { sink_ = sink; }

   private:
    ByteSink* sink_;
  };

  static constexpr std::size_t kCapacity = 64 * 1024;

  void printDotAtOnce();
  void writePendingDots();
  void showIfAtOnce() {
    if (display_ == Display::AtOnce) output_.flush();
  }

  Target target_;
  BufferedOutput output_{target_, kCapacity};
  Display display_;
  std::size_t pendingDots_ = 0;
};

}  // namespace zchart

#endif
