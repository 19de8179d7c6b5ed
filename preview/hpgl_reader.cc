#include "preview/hpgl_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zchart::preview {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kDefaultTerminator = 0x03;  // ETX
// The character size after IN: SI .187,.269 (centimetres), an A4 7475A's.
constexpr double kDefaultWidthCm = 0.187;
constexpr double kDefaultHeightCm = 0.269;
// SR without parameters: percent of P2 - P1.
constexpr double kDefaultRelativeWidth = 0.75;
constexpr double kDefaultRelativeHeight = 1.5;
constexpr std::size_t kMaxIgnoredNames = 8;
// More digits than this before the point cannot be below kLargestNumber.
constexpr int kMaxIntegerDigits = 12;
constexpr int kMaxFractionDigits = 12;

bool isLetter(int byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }
bool isDigit(int byte) { return byte >= '0' && byte <= '9'; }
char upper(int byte) { return static_cast<char>(byte >= 'a' ? byte - 'a' + 'A' : byte); }
bool isParameterSeparator(int byte) {
  return byte == ' ' || byte == ',' || byte == '\t' || byte == '\r' || byte == '\n';
}
constexpr int code(char first, char second) { return first << 8 | second; }

double clampNumber(double value) {
  return std::clamp(value, -HpglReader::kLargestNumber, HpglReader::kLargestNumber);
}

double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

Point along(Point origin, Point direction, double distance) {
  return {origin.x + direction.x * distance, origin.y + direction.y * distance};
}

}  // namespace

HpglReader::HpglReader(ByteSource& source) : source_(source), buffer_(kBlockSize) {
  runText_.reserve(4 * LabelRun::kMaxCharacters);
  resetState(true);
}

double HpglReader::chordAngle(std::optional<double> parameter) {
  if (!parameter) return 5.0;
  double angle = std::fmod(std::fabs(*parameter), 360.0);
  if (angle > 180.0) angle = 360.0 - angle;
  return std::max(angle, 0.5);
}

bool HpglReader::refill() {
  if (atEnd_) return false;
  const auto count = source_.readSome(std::span<char>(buffer_.data(), buffer_.size()));
  if (!count) report_.readFailed = true;
  if (!count || *count == 0) {
    atEnd_ = true;
    return false;
  }
  next_ = 0;
  end_ = std::min(*count, buffer_.size());
  return true;
}

ReadReport HpglReader::read(DrawingVisitor& visitor) {
  visitor_ = &visitor;
  for (;;) {
    const int byte = get();
    if (byte < 0) break;
    if (byte == kEscape) {
      skipDeviceControl();
    } else if (isLetter(byte) && isLetter(peek())) {
      command(upper(byte), upper(get()));
    }
    // Anything else separates commands: ';', white space, stray bytes.
  }
  flushDot();
  visitor_ = nullptr;
  return report_;
}

void HpglReader::command(char first, char second) {
  ++report_.commands;
  switch (code(first, second)) {
    case code('I', 'N'):
      flushDot();
      resetState(true);
      break;
    case code('D', 'F'):
      resetState(false);
      break;
    case code('S', 'P'): {
      flushDot();
      const auto pen = number();
      pen_ = pen ? static_cast<int>(std::lround(*pen)) : 0;
      break;
    }
    case code('P', 'U'): penUpOrDown(false); break;
    case code('P', 'D'): penUpOrDown(true); break;
    case code('P', 'A'):
    case code('P', 'R'): {
      relative_ = second == 'R';
      Point target;
      while (pair(target)) moveTo(target);
      break;
    }
    case code('C', 'I'): circle(); break;
    case code('A', 'A'): arc(false); break;
    case code('A', 'R'): arc(true); break;
    case code('E', 'A'): rectangle(false); break;
    case code('E', 'R'): rectangle(true); break;
    case code('L', 'B'): label(); break;
    case code('B', 'L'):
      // Buffer Label: text kept for later; it is not drawn here.
      for (int byte = get(); byte >= 0 && byte != terminator_; byte = get()) {
      }
      ignore(first, second);
      break;
    case code('D', 'T'): {
      const int byte = get();
      if (byte == ';' || byte < 0) {
        terminator_ = kDefaultTerminator;
      } else if (byte != 0 && byte != '\n' && byte != kEscape) {
        terminator_ = byte;
      }
      break;
    }
    case code('D', 'I'):
    case code('D', 'R'): {
      const auto run = number();
      const auto rise = run ? number() : std::nullopt;
      if (!run || !rise) {
        direction_ = {1, 0};
      } else if (second == 'R') {
        setDirection(*run * kPaperWidth, *rise * kPaperHeight);
      } else {
        setDirection(*run, *rise);
      }
      break;
    }
    case code('S', 'I'):
    case code('S', 'R'): {
      const auto width = number();
      const auto height = width ? number() : std::nullopt;
      const bool relative = second == 'R';
      if (width && height) {
        characterWidth_ = std::fabs(*width) * (relative ? kPaperWidth / 100 : kUnitsPerCentimetre);
        characterHeight_ = std::fabs(*height) * (relative ? kPaperHeight / 100 : kUnitsPerCentimetre);
      } else if (relative) {
        characterWidth_ = kDefaultRelativeWidth * kPaperWidth / 100;
        characterHeight_ = kDefaultRelativeHeight * kPaperHeight / 100;
      } else {
        characterWidth_ = kDefaultWidthCm * kUnitsPerCentimetre;
        characterHeight_ = kDefaultHeightCm * kUnitsPerCentimetre;
      }
      break;
    }
    default:
      skipParameters();
      ignore(first, second);
      break;
  }
}

void HpglReader::ignore(char first, char second) {
  ++report_.ignored;
  const char name[2] = {first, second};
  const std::string_view mnemonic(name, 2);
  std::string& names = report_.ignoredMnemonics;
  for (std::size_t at = 0; at < names.size(); at += 3) {
    if (std::string_view(names).substr(at, 2) == mnemonic) return;
  }
  if ((names.size() + 1) / 3 >= kMaxIgnoredNames) return;
  if (!names.empty()) names += ' ';
  names += mnemonic;
}

void HpglReader::skipParameters() {
  for (;;) {
    const int byte = peek();
    if (byte < 0 || isLetter(byte) || byte == kEscape) return;
    get();
    if (byte == ';') return;
    if (byte == '"') {  // an HP-GL/2 quoted string, as in CO"..."
      for (int inner = get(); inner >= 0 && inner != '"'; inner = get()) {
      }
    }
  }
}

// ESC . c [parameters] [:] -- plotter device control; nothing to draw.
void HpglReader::skipDeviceControl() {
  if (peek() != '.') return;
  get();
  if (get() < 0) return;
  for (;;) {
    const int byte = peek();
    if (byte == ':') {
      get();
      return;
    }
    if (!isDigit(byte) && byte != ';' && byte != ' ') return;
    get();
  }
}

std::optional<double> HpglReader::number() {
  while (isParameterSeparator(peek())) get();
  int byte = peek();
  if (!isDigit(byte) && byte != '+' && byte != '-' && byte != '.') return std::nullopt;

  // At most 1 sign, 12 + 12 digits and a point: from_chars reads it exactly.
  char text[1 + kMaxIntegerDigits + 1 + kMaxFractionDigits];
  std::size_t length = 0;
  if (byte == '+' || byte == '-') {
    if (byte == '-') text[length++] = '-';
    get();
    byte = peek();
  }
  int integerDigits = 0;
  bool tooLarge = false;
  for (; isDigit(byte); get(), byte = peek()) {
    if (integerDigits == 0 && byte == '0') continue;  // leading zeros
    if (integerDigits == kMaxIntegerDigits) {
      tooLarge = true;
      continue;
    }
    text[length++] = static_cast<char>(byte);
    ++integerDigits;
  }
  if (integerDigits == 0) text[length++] = '0';
  if (byte == '.') {
    get();
    byte = peek();
    text[length++] = '.';
    for (int fractionDigits = 0; isDigit(byte); get(), byte = peek()) {
      if (fractionDigits < kMaxFractionDigits) {
        text[length++] = static_cast<char>(byte);
        ++fractionDigits;
      }
    }
  }
  const bool negative = text[0] == '-';
  if (tooLarge) return negative ? -kLargestNumber : kLargestNumber;
  double value = 0;
  std::from_chars(text, text + length, value);
  // "-" or "." alone read as 0, like a plotter that found no digits.
  return clampNumber(value);
}

bool HpglReader::pair(Point& point) {
  const auto x = number();
  if (!x) return false;
  const auto y = number();
  if (!y) return false;  // an x without its y is dropped
  point = relative_ ? Point{position_.x + *x, position_.y + *y} : Point{*x, *y};
  return true;
}

void HpglReader::resetState(bool initialize) {
  // IN also lifts the pen and takes it home; DF leaves it as it is.
  if (initialize) {
    position_ = {0, 0};
    carriageReturn_ = position_;
    penDown_ = false;
    dotPending_ = false;
  }
  relative_ = false;
  terminator_ = kDefaultTerminator;
  direction_ = {1, 0};
  characterWidth_ = kDefaultWidthCm * kUnitsPerCentimetre;
  characterHeight_ = kDefaultHeightCm * kUnitsPerCentimetre;
}

void HpglReader::draw(Point from, Point to) {
  if (pen_ != 0) visitor_->line(pen_, from, to);
}

void HpglReader::flushDot() {
  if (dotPending_ && penDown_) draw(position_, position_);
  dotPending_ = false;
}

void HpglReader::moveTo(Point target) {
  if (penDown_) {
    draw(position_, target);
    dotPending_ = false;
  }
  position_ = target;
  carriageReturn_ = target;
}

void HpglReader::penUpOrDown(bool down) {
  if (!down) flushDot();
  if (down && !penDown_) dotPending_ = true;
  penDown_ = down;
  Point target;
  while (pair(target)) moveTo(target);
}

// CI radius[,chord]: always drawn, from angle 0 counterclockwise; the pen
// ends where it started, at the centre, in the state it was in.
void HpglReader::circle() {
  const auto radius = number();
  if (!radius) return;
  const double chord = chordAngle(number());
  if (*radius == 0) return;
  const int chords = static_cast<int>(std::ceil(360.0 / chord - 1e-9));
  const Point centre = position_;
  const Point start{centre.x + *radius, centre.y};
  Point from = start;
  for (int i = 1; i <= chords; ++i) {
    const double angle = radians(360.0 * i / chords);
    const Point to = i == chords ? start
                                 : Point{centre.x + *radius * std::cos(angle),
                                         centre.y + *radius * std::sin(angle)};
    draw(from, to);
    from = to;
  }
}

// AA x,y,sweep[,chord] (centre absolute) or AR dx,dy,sweep[,chord] (centre
// relative to the pen): drawn only with the pen down; the pen ends at the
// arc's end. A sweep beyond a full turn draws the circle once and goes on
// to the end point.
void HpglReader::arc(bool relative) {
  const auto x = number();
  const auto y = x ? number() : std::nullopt;
  const auto sweep = y ? number() : std::nullopt;
  if (!sweep) return;
  const double chord = chordAngle(number());
  const Point centre = relative ? Point{position_.x + *x, position_.y + *y} : Point{*x, *y};
  const double dx = position_.x - centre.x;
  const double dy = position_.y - centre.y;
  const double radius = std::hypot(dx, dy);
  if (radius == 0 || *sweep == 0) return;
  double drawn = std::fabs(*sweep);
  if (drawn > 360.0) drawn = 360.0 + std::fmod(drawn, 360.0);
  if (*sweep < 0) drawn = -drawn;
  const int chords = std::max(1, static_cast<int>(std::ceil(std::fabs(drawn) / chord - 1e-9)));
  const double start = std::atan2(dy, dx);
  Point from = position_;
  for (int i = 1; i <= chords; ++i) {
    const double angle = start + radians(drawn * i / chords);
    const Point to{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    if (penDown_) draw(from, to);
    from = to;
  }
  if (penDown_) dotPending_ = false;
  position_ = from;
  carriageReturn_ = from;
}

// EA x,y or ER dx,dy: the outline from the pen to the opposite corner,
// always drawn; the pen stays where it was.
void HpglReader::rectangle(bool relative) {
  const auto x = number();
  const auto y = x ? number() : std::nullopt;
  if (!y) return;
  const Point a = position_;
  const Point c = relative ? Point{a.x + *x, a.y + *y} : Point{*x, *y};
  if (a == c) {
    draw(a, a);
    return;
  }
  const Point b{c.x, a.y};
  const Point d{a.x, c.y};
  draw(a, b);
  draw(b, c);
  draw(c, d);
  draw(d, a);
}

void HpglReader::setDirection(double run, double rise) {
  const double length = std::hypot(run, rise);
  if (length == 0 || !std::isfinite(length)) return;  // DI0,0 changes nothing
  direction_ = {run / length, rise / length};
}

// LB text, up to the label terminator (ETX unless DT changed it). The pen
// advances one cell per character; CR returns to where the label line
// began, LF moves down one line (two character heights), BS back one cell.
void HpglReader::label() {
  runOrigin_ = position_;
  for (;;) {
    const int byte = get();
    if (byte < 0 || byte == terminator_) break;
    if (byte == '\r' || byte == '\n' || byte == '\b') {
      flushRun();
      const double cell = 1.5 * characterWidth_;
      const Point down{direction_.y, -direction_.x};
      if (byte == '\r') {
        position_ = carriageReturn_;
      } else if (byte == '\n') {
        position_ = along(position_, down, 2 * characterHeight_);
        carriageReturn_ = along(carriageReturn_, down, 2 * characterHeight_);
      } else {
        position_ = along(position_, direction_, -cell);
      }
      runOrigin_ = position_;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) continue;  // other controls print nothing
    appendCodePoint(byte);
    if (runCharacters_ == LabelRun::kMaxCharacters) flushRun();
  }
  flushRun();
}

void HpglReader::flushRun() {
  if (runCharacters_ == 0) return;
  LabelRun run;
  run.pen = pen_;
  run.origin = runOrigin_;
  run.direction = direction_;
  run.width = characterWidth_;
  run.height = characterHeight_;
  run.text = runText_;
  run.characters = runCharacters_;
  // A run of blanks, or of characters without size, leaves no ink: only
  // the pen moves.
  const bool inks = runText_.find_first_not_of(' ') != std::string::npos && run.width > 0 && run.height > 0;
  if (pen_ != 0 && inks) visitor_->label(run);
  position_ = along(runOrigin_, direction_, run.advance());
  runOrigin_ = position_;
  runText_.clear();
  runCharacters_ = 0;
}

// A valid UTF-8 sequence is one character; any other byte of 0x80 and up
// (and U+FFFE, U+FFFF, which XML forbids) shows as U+FFFD.
void HpglReader::appendCodePoint(int lead) {
  ++runCharacters_;
  if (lead < 0x80) {
    runText_ += static_cast<char>(lead);
    return;
  }
  int length = 0;
  std::uint32_t value = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = static_cast<std::uint32_t>(lead & 0x1F);
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = static_cast<std::uint32_t>(lead & 0x0F);
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = static_cast<std::uint32_t>(lead & 0x07);
    lowest = 0x10000;
  }
  char bytes[4] = {static_cast<char>(lead)};
  bool valid = length > 0;
  for (int i = 1; valid && i < length; ++i) {
    const int next = peek();
    if (next < 0 || (next & 0xC0) != 0x80 || next == terminator_) {
      valid = false;  // the byte that broke the sequence is read anew
      break;
    }
    const std::uint32_t extended = value << 6 | static_cast<std::uint32_t>(next & 0x3F);
    // The second byte already shows an overlong form, a surrogate or a
    // value past U+10FFFF; then it is not part of the sequence.
    if (i == 1) {
      const std::uint32_t smallest = extended << (6 * (length - 2));
      if (smallest < (lowest & ~0x3Fu) || (length == 3 && smallest >= 0xD800 && smallest <= 0xDFFF) ||
          smallest > 0x10FFFF) {
        valid = false;
        break;
      }
    }
    get();
    bytes[i] = static_cast<char>(next);
    value = extended;
  }
  if (valid && value >= lowest && value != 0xFFFE && value != 0xFFFF) {
    runText_.append(bytes, static_cast<std::size_t>(length));
  } else {
    runText_ += "\xEF\xBF\xBD";
  }
}

void Extent::add(const LabelRun& run) {
  // Glyphs reach a little below the baseline and a little above the cap
  // height; the cells lie along the direction, the height across it.
  const Point across{-run.direction.y, run.direction.x};
  const double below = -0.35 * run.height;
  const double above = 1.05 * run.height;
  const Point end = along(run.origin, run.direction, run.advance());
  for (const Point corner : {run.origin, end}) {
    add(along(corner, across, below));
    add(along(corner, across, above));
  }
}

}  // namespace zchart::preview
