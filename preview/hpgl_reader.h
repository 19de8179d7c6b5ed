#ifndef ZCHART_PREVIEW_HPGL_READER_H
#define ZCHART_PREVIEW_HPGL_READER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_streams.h"
#include "preview/drawing.h"

namespace zchart::preview {

// How a read went. An HP-GL file is never "wrong": what cannot be drawn is
// skipped and counted, as a plotter would.
struct ReadReport {
  bool readFailed = false;        // the source failed; what came before was drawn
  std::uint64_t commands = 0;     // every two-letter mnemonic seen
  std::uint64_t ignored = 0;      // of those, the ones not drawn nor understood
  std::string ignoredMnemonics;   // the first few distinct ones, space-separated
};

// Reads HP-GL a block at a time and reports what it draws to a visitor, in
// bounded memory whatever the input. Understood: IN DF SP PU PD PA PR CI
// AA AR ER EA LB DT DI DR SI SR (and BL, whose text it skips). Plot units
// only: IP, SC and the like are ignored and counted.
class HpglReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Parameters are clamped to this magnitude (HP-GL/2 allows 2^30).
  static constexpr double kLargestNumber = 1e9;
  // The paper on which SR's relative sizes and DR's relative directions are
  // measured: the distance from P1 to P2 of an HP 7475A on A4, in plot units.
  static constexpr double kPaperWidth = 10000;
  static constexpr double kPaperHeight = 7200;
  // One centimetre, for SI.
  static constexpr double kUnitsPerCentimetre = 400;

  explicit HpglReader(ByteSource& source);
  HpglReader(const HpglReader&) = delete;
  HpglReader& operator=(const HpglReader&) = delete;

  // Reads the source to its end (or failure).
  ReadReport read(DrawingVisitor& visitor);

  // The chord angle in degrees that CI, AA and AR use for a given
  // parameter: 5 when absent; otherwise its magnitude modulo 360, folded
  // into 0..180 and at least 0.5 (the HP-GL/2 rule).
  static double chordAngle(std::optional<double> parameter);

 private:
  int peek() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  int get() {
    const int byte = peek();
    if (byte >= 0) ++next_;
    return byte;
  }
  bool refill();

  void command(char first, char second);
  void skipParameters();
  void skipDeviceControl();
  std::optional<double> number();
  bool pair(Point& point);

  void resetState(bool initialize);
  void moveTo(Point target);
  void draw(Point from, Point to);
  void flushDot();
  void penUpOrDown(bool down);
  void circle();
  void arc(bool relative);
  void rectangle(bool relative);
  void label();
  void flushRun();
  void appendCodePoint(int lead);
  void setDirection(double run, double rise);
  void ignore(char first, char second);

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;

  DrawingVisitor* visitor_ = nullptr;
  ReadReport report_;

  // The plotter's state.
  Point position_;
  Point carriageReturn_;  // where CR in a label returns to
  bool penDown_ = false;
  bool relative_ = false;
  bool dotPending_ = false;  // pen lowered and not yet moved: a dot if lifted
  int pen_ = 1;
  int terminator_ = 0x03;
  Point direction_{1, 0};
  double characterWidth_ = 0;
  double characterHeight_ = 0;

  // The label run being collected.
  std::string runText_;
  std::size_t runCharacters_ = 0;
  Point runOrigin_;
};

}  // namespace zchart::preview

#endif
