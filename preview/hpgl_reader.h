#ifndef ZCHART_PREVIEW_HPGL_READER_H
#define ZCHART_PREVIEW_HPGL_READER_H

#include <cstdint>
#include <optional>
#include <string>

#include "io/byte_streams.h"
#include "preview/drawing.h"
#include "preview/plot_input.h"
#include "preview/syntax_error.h"

namespace zchart::preview {

// How a read went. Commands it does not know are skipped and counted, as
// a plotter would; text that is no HP-GL stops the read.
struct ReadReport {
  bool readFailed = false;        // the source failed; what came before was drawn
  std::optional<SyntaxError> syntaxError;  // the read stopped there; what came before was drawn
  std::optional<PenOutOfBounds> outOfBounds;  // the same
  std::uint64_t commands = 0;     // every two-letter mnemonic seen
  std::uint64_t ignored = 0;      // of those, the ones not drawn nor understood
  std::string ignoredMnemonics;   // the first few distinct ones, space-separated

  bool complete() const { return !readFailed && !syntaxError && !outOfBounds; }
};

// Reads HP-GL a block at a time and reports what it draws to a visitor, in
// bounded memory whatever the input. Understood: IN DF SP PU PD PA PR CI
// AA AR ER EA LB DT DI DR SI SR (and BL, whose text it skips). Plot units
// only: IP, SC and the like are skipped and counted.
//
// Between commands: NUL, blanks, ';', CR, LF and device control sequences
// (ESC . c ... :). Parameters: numbers with an optional sign and fraction,
// separated by commas or blanks (or by nothing before a sign), ended by
// ';', by the next command or by the end of the plot.
class HpglReader {
 public:
  // Parameters are clamped to this magnitude (HP-GL/2 allows 2^30), and
  // the pen may not go beyond it on either axis: a relative move, an arc or
  // a label that would take it there stops the read at that command's
  // parameters, so that everything drawn stays within three times this of
  // the origin.
  static constexpr double kLargestNumber = 1e9;
  // P2 - P1 at power-up on A4 or letter paper, in plot units: what SR's
  // relative sizes and DR's relative directions are measured on. IP is
  // not followed, so these hold throughout.
  static constexpr double kPaperWidth = 10000;
  static constexpr double kPaperHeight = 7200;
  // One centimetre, for SI.
  static constexpr double kUnitsPerCentimetre = 400;

  explicit HpglReader(ByteSource& source);
  HpglReader(const HpglReader&) = delete;
  HpglReader& operator=(const HpglReader&) = delete;

  // Reads the source to its end, its failure or the first syntax error.
  ReadReport read(DrawingVisitor& visitor);

  // The chord angle in degrees that CI, AA and AR use for a given
  // parameter: 5 when absent; otherwise its magnitude modulo 360, folded
  // into 0..180 and at least 0.5.
  static double chordAngle(std::optional<double> parameter);

 private:
  // Where a command's parameter list stands.
  enum class List { Start, AfterNumber, AfterComma, Ended };
  // What a run of mark records took: nothing, some with the visitor
  // wanting more, or some until it wanted no more.
  enum class MarkRun { None, More, Last };

  void fail(std::string expected);
  // Whether the pen may stand at `point`; if not, stops the read at `at`.
  bool reachable(Point point, PlotPosition at);
  void command(char first, char second);
  bool readRecords();
  MarkRun readMarkRecords();
  void skipUnknownParameters();
  void skipDeviceControl();
  std::optional<double> parameter();
  std::optional<double> number();
  std::optional<double> shortInteger();
  std::size_t shortPair(Point& values);
  void endParameters();
  bool pair(Point& point);

  void resetState(bool initialize);
  void moveTo(Point target);
  void moveThroughPairs();
  void draw(Point from, Point to);
  void flushDot();
  void penUpOrDown(bool down);
  void selectPen();
  void circle();
  void arc(bool relative);
  void rectangle(bool relative);
  void outline(Point corner, bool relative);
  void direction(bool relative);
  void characterSize(bool relative);
  void labelTerminator();
  void label();
  void flushRun();
  void setDirection(double run, double rise);
  void ignore(char first, char second);

  PlotInput input_;
  DrawingVisitor* visitor_ = nullptr;
  ReadReport report_;
  bool stopped_ = false;  // at a syntax error
  List list_ = List::Ended;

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
  PlotPosition labelStart_;
};

}  // namespace zchart::preview

#endif
