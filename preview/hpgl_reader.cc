#include "preview/hpgl_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "preview/label_text.h"

namespace zchart::preview {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kDefaultTerminator = 0x03;  // ETX
// The character size after IN: SI .187,.269 (centimetres).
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
// Blanks separate parameters; line ends count as blanks.
bool isBlank(int byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }
// What may fill the space between commands.
bool isFill(int byte) { return byte == 0 || byte == ';' || isBlank(byte); }
bool startsNumber(int byte) { return isDigit(byte) || byte == '+' || byte == '-' || byte == '.'; }
// Where the found text of an error stops.
bool endsFoundText(int byte) { return byte <= ' ' || byte == ';' || byte == ',' || byte == 0x7F; }
constexpr int code(char first, char second) { return first << 8 | second; }

double clampNumber(double value) {
  return std::clamp(value, -HpglReader::kLargestNumber, HpglReader::kLargestNumber);
}

double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

Point along(Point origin, Point direction, double distance) {
  return {origin.x + direction.x * distance, origin.y + direction.y * distance};
}

}  // namespace

HpglReader::HpglReader(ByteSource& source) : input_(source) {
  runText_.reserve(kPlaceholder.size() * LabelRun::kMaxCharacters);
  resetState(true);
}

double HpglReader::chordAngle(std::optional<double> parameter) {
  if (!parameter) return 5.0;
  double angle = std::fmod(std::fabs(*parameter), 360.0);
  if (angle > 180.0) angle = 360.0 - angle;
  return std::max(angle, 0.5);
}

ReadReport HpglReader::read(DrawingVisitor& visitor) {
  visitor_ = &visitor;
  while (!stopped_ && visitor.wantsMore()) {
    if (readRecords()) continue;
    const int byte = input_.peek();
    if (byte < 0) break;
    if (isFill(byte)) {
      input_.get();
    } else if (byte == kEscape) {
      skipDeviceControl();
    } else if (const std::string_view bytes = input_.buffered();
               bytes.size() >= 2 && isLetter(byte) && isLetter(bytes[1])) {
      input_.skipWithinLine(2);
      command(upper(byte), upper(bytes[1]));
    } else if (isLetter(byte) && isLetter(input_.peekSecond())) {
      const char first = upper(input_.get());
      command(first, upper(input_.get()));
    } else {
      fail("a command");
    }
  }
  flushDot();
  report_.readFailed = input_.failed();
  visitor_ = nullptr;
  return report_;
}

// Stops the read at the next byte. The end of a source that failed is no
// syntax error: the read failure is the news.
void HpglReader::fail(std::string expected) {
  stopped_ = true;
  list_ = List::Ended;
  SyntaxError error;
  error.position = input_.position();
  if (input_.peek() < 0 && input_.failed()) return;
  if (input_.peek() >= 0) {
    error.found += static_cast<char>(input_.get());
    while (error.found.size() < SyntaxError::kMaxFoundBytes && !endsFoundText(input_.peek())) {
      error.found += static_cast<char>(input_.get());
    }
  }
  error.expected = std::move(expected);
  report_.syntaxError = std::move(error);
}

bool HpglReader::reachable(Point point, PlotPosition at) {
  const bool xBeyond = std::fabs(point.x) > kLargestNumber;
  if (!xBeyond && std::fabs(point.y) <= kLargestNumber) return true;
  stopped_ = true;
  list_ = List::Ended;
  report_.outOfBounds = PenOutOfBounds{at, xBeyond ? 'x' : 'y', xBeyond ? point.x : point.y};
  return false;
}

void HpglReader::command(char first, char second) {
  ++report_.commands;
  list_ = List::Start;
  switch (code(first, second)) {
    case code('I', 'N'):
      flushDot();
      resetState(true);
      break;
    case code('D', 'F'): resetState(false); break;
    case code('S', 'P'): selectPen(); break;
    case code('P', 'U'): penUpOrDown(false); break;
    case code('P', 'D'): penUpOrDown(true); break;
    case code('P', 'A'):
    case code('P', 'R'):
      relative_ = second == 'R';
      moveThroughPairs();
      break;
    case code('C', 'I'): circle(); break;
    case code('A', 'A'): arc(false); break;
    case code('A', 'R'): arc(true); break;
    case code('E', 'A'): rectangle(false); break;
    case code('E', 'R'): rectangle(true); break;
    case code('D', 'I'): direction(false); break;
    case code('D', 'R'): direction(true); break;
    case code('S', 'I'): characterSize(false); break;
    case code('S', 'R'): characterSize(true); break;
    case code('D', 'T'): labelTerminator(); break;
    case code('L', 'B'):
      label();
      return;
    case code('B', 'L'):
      // Buffer Label: text kept for later; it is not drawn here.
      for (int byte = input_.get(); byte >= 0 && byte != terminator_; byte = input_.get()) {
      }
      ignore(first, second);
      return;
    default:
      skipUnknownParameters();
      ignore(first, second);
      return;
  }
  endParameters();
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

// Up to ';' or the next command: the parameters of an unknown command may
// be anything, even single letters or a quoted string.
void HpglReader::skipUnknownParameters() {
  for (;;) {
    const int byte = input_.peek();
    if (byte < 0 || byte == kEscape || (isLetter(byte) && isLetter(input_.peekSecond()))) return;
    input_.get();
    if (byte == ';') return;
    if (byte == '"') {  // an HP-GL/2 quoted string, as in CO"..."
      for (int inner = input_.get(); inner >= 0 && inner != '"'; inner = input_.get()) {
      }
    }
  }
}

// ESC . c [parameters] [:] -- plotter device control; nothing to draw.
void HpglReader::skipDeviceControl() {
  input_.get();
  if (input_.peek() != '.') {
    fail("'.' after ESC");
    return;
  }
  input_.get();
  if (input_.get() < 0) return;
  for (;;) {
    const int byte = input_.peek();
    if (byte == ':') {
      input_.get();
      return;
    }
    if (!isDigit(byte) && byte != ';' && byte != ' ') return;
    input_.get();
  }
}

// The next number of the command's parameter list, or nullopt where the
// list ends (or holds text that is no parameter, which stops the read).
std::optional<double> HpglReader::parameter() {
  if (list_ == List::Ended) return std::nullopt;
  // The usual lists, such as PU-21,-52; straight from the block.
  if (const std::string_view bytes = input_.buffered(); bytes.size() >= 2) {
    if (startsNumber(bytes[0])) return number();
    if (bytes[0] == ',' && list_ == List::AfterNumber && startsNumber(bytes[1])) {
      input_.skipWithinLine(1);
      list_ = List::AfterComma;
      return number();
    }
    if (bytes[0] == ';' && list_ != List::AfterComma) {
      input_.skipWithinLine(1);
      list_ = List::Ended;
      return std::nullopt;
    }
  }
  int byte = input_.peek();
  bool lineEnded = false;
  while (isBlank(byte)) {
    lineEnded = lineEnded || byte == '\r' || byte == '\n';
    input_.get();
    byte = input_.peek();
  }
  if (byte == ',' && list_ == List::AfterNumber) {
    input_.get();
    list_ = List::AfterComma;
    for (byte = input_.peek(); isBlank(byte); byte = input_.peek()) input_.get();
  }
  if (startsNumber(byte)) return number();
  if (list_ != List::AfterComma) {
    if (byte == ';') {
      input_.get();
      list_ = List::Ended;
      return std::nullopt;
    }
    if (byte < 0 || byte == 0 || byte == kEscape || (isLetter(byte) && isLetter(input_.peekSecond()))) {
      list_ = List::Ended;
      return std::nullopt;
    }
  }
  // Text on a line of its own is more likely a command gone wrong.
  if (list_ == List::AfterComma) {
    fail("a number");
  } else if (lineEnded) {
    fail("a command");
  } else {
    fail(list_ == List::Start ? "a number or ';'" : "',' or ';'");
  }
  return std::nullopt;
}

// [+|-] digits [. [digits]] or [+|-] . digits
std::optional<double> HpglReader::number() {
  if (const auto value = shortInteger()) return value;
  int byte = input_.peek();
  const bool negative = byte == '-';
  if (byte == '+' || byte == '-') {
    input_.get();
    byte = input_.peek();
  }
  std::int64_t integer = 0;
  int integerDigits = 0;
  bool anyDigit = false;
  bool tooLarge = false;
  for (; isDigit(byte); input_.get(), byte = input_.peek()) {
    anyDigit = true;
    if (integerDigits == 0 && byte == '0') continue;  // leading zeros
    if (integerDigits == kMaxIntegerDigits) {
      tooLarge = true;
      continue;
    }
    integer = integer * 10 + (byte - '0');
    ++integerDigits;
  }
  double value = static_cast<double>(integer);
  if (byte == '.') {
    input_.get();
    byte = input_.peek();
    // The whole number as text, for from_chars to round it exactly once.
    char text[kMaxIntegerDigits + 1 + kMaxFractionDigits];
    const auto integerEnd = std::to_chars(text, text + kMaxIntegerDigits, integer).ptr;
    std::size_t length = static_cast<std::size_t>(integerEnd - text);
    text[length++] = '.';
    for (int fractionDigits = 0; isDigit(byte); input_.get(), byte = input_.peek()) {
      anyDigit = true;
      if (fractionDigits < kMaxFractionDigits) {
        text[length++] = static_cast<char>(byte);
        ++fractionDigits;
      }
    }
    if (length > static_cast<std::size_t>(integerEnd - text) + 1) std::from_chars(text, text + length, value);
  }
  if (!anyDigit) {
    fail("a digit");
    return std::nullopt;
  }
  list_ = List::AfterNumber;
  if (tooLarge) value = kLargestNumber;
  return clampNumber(negative ? -value : value);
}

// [+|-] and up to nine digits, whole within the block and followed by
// neither a digit nor '.': an integer that a double holds exactly, as
// every number of zchart's plots is, read without the general path.
std::optional<double> HpglReader::shortInteger() {
  constexpr std::size_t kMaxDigits = 9;
  const std::string_view bytes = input_.buffered();
  std::size_t at = bytes.empty() || (bytes[0] != '-' && bytes[0] != '+') ? 0 : 1;
  const std::size_t firstDigit = at;
  std::int32_t integer = 0;
  for (; at < bytes.size() && at - firstDigit < kMaxDigits && isDigit(bytes[at]); ++at) {
    integer = integer * 10 + (bytes[at] - '0');
  }
  if (at == firstDigit || at == bytes.size() || isDigit(bytes[at]) || bytes[at] == '.') return std::nullopt;
  input_.skipWithinLine(at);
  list_ = List::AfterNumber;
  const double value = static_cast<double>(integer);
  return bytes[0] == '-' ? -value : value;
}

// The rest of the list: numbers beyond those the command takes are read
// and dropped.
void HpglReader::endParameters() {
  while (parameter()) {
  }
}

bool HpglReader::pair(Point& point) {
  const PlotPosition at = input_.position();
  const auto x = parameter();
  if (!x) return false;
  const auto y = parameter();
  if (!y) return false;  // an x without its y is dropped
  point = relative_ ? Point{position_.x + *x, position_.y + *y} : Point{*x, *y};
  return reachable(point, at);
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

void HpglReader::moveThroughPairs() {
  Point target;
  for (;;) {
    Point values;
    if (const std::size_t length = shortPair(values); length != 0) {
      target = relative_ ? Point{position_.x + values.x, position_.y + values.y} : values;
      if (std::fabs(target.x) <= kLargestNumber && std::fabs(target.y) <= kLargestNumber) {
        input_.skipWithinLine(length);
      } else {
        const PlotPosition at = input_.position();
        input_.skipWithinLine(length);
        reachable(target, at);
        return;
      }
    } else if (!pair(target)) {
      return;
    }
    moveTo(target);
  }
}

namespace {

// [+|-] and up to nine digits at `at`, ended before `end` by neither a
// digit nor '.': the number shortInteger() reads. Returns its end, or
// nullptr.
[[gnu::always_inline]] inline const char* shortIntegerAt(const char* at, const char* end, double& value) {
  constexpr std::ptrdiff_t kMaxDigits = 9;
  if (at == end) return nullptr;
  const bool negative = *at == '-';
  const char* const firstDigit = at + (negative || *at == '+' ? 1 : 0);
  const auto digitAt = [](const char* byte) { return static_cast<std::uint32_t>(*byte) - std::uint32_t{'0'}; };
  std::uint32_t integer = 0;
  if (end - firstDigit > kMaxDigits) {
    // Room for every digit and the byte after them: most numbers of
    // zchart's records have one to three digits, tested one by one.
    integer = digitAt(firstDigit);
    if (integer > 9) return nullptr;
    at = firstDigit + 1;
    for (std::uint32_t digit; at - firstDigit < kMaxDigits && (digit = digitAt(at)) <= 9; ++at) {
      integer = integer * 10 + digit;
    }
  } else {
    for (at = firstDigit; at < end && at - firstDigit < kMaxDigits && isDigit(*at); ++at) {
      integer = integer * 10 + digitAt(at);
    }
    if (at == firstDigit || at == end) return nullptr;
  }
  if (isDigit(*at) || *at == '.') return nullptr;
  value = negative ? -static_cast<double>(integer) : static_cast<double>(integer);
  return at;
}

// Two short integers at `at`, the second after a comma or straight after
// the first where it has a sign, as shortPair() reads them; returns their
// end, or nullptr.
[[gnu::always_inline]] inline const char* shortPairAt(const char* at, const char* end, Point& values) {
  at = shortIntegerAt(at, end, values.x);
  if (at == nullptr) return nullptr;
  if (*at == ',') {
    ++at;
  } else if (*at != '-' && *at != '+') {
    return nullptr;
  }
  return shortIntegerAt(at, end, values.y);
}

// The longest mark record markRecordAt() reads, with the two letters after
// its line end: SP, ';PU', ';ER', ',' twice, five numbers of a sign and
// nine digits, CR LF.
constexpr std::ptrdiff_t kLongestMarkRecord = 2 + 3 + 3 + 2 + 5 * 10 + 2 + 2;

// The end of each mark record that zchart writes.
constexpr std::string_view kZchartRectangle = ";ER2,2\r\n";

// [-] and one to nine digits at `at`, then no digit, with room for all of
// it before the block's end; the caller sees that a separator follows, as
// shortIntegerAt() does. Returns its end, or nullptr; `negativeZero` for
// -0. A '+' is left to the general path.
[[gnu::always_inline]] inline const char* wholeAt(const char* at, std::int32_t& value, bool& negativeZero) {
  constexpr std::ptrdiff_t kMaxDigits = 9;
  const bool negative = *at == '-';
  const char* const firstDigit = at + (negative ? 1 : 0);
  const auto digitAt = [](const char* byte) { return static_cast<std::uint32_t>(*byte) - std::uint32_t{'0'}; };
  std::uint32_t integer = digitAt(firstDigit);
  if (integer > 9) return nullptr;
  // Most of zchart's numbers have one or two digits.
  if (std::uint32_t second = digitAt(firstDigit + 1); second > 9) {
    at = firstDigit + 1;
  } else {
    integer = integer * 10 + second;
    for (at = firstDigit + 2; (second = digitAt(at)) <= 9; ++at) {
      if (at - firstDigit == kMaxDigits) return nullptr;
      integer = integer * 10 + second;
    }
  }
  // Without a branch: on a plot of places anywhere, either sign is as likely.
  value = static_cast<std::int32_t>(integer) * (1 - 2 * static_cast<std::int32_t>(negative));
  negativeZero = negative && integer == 0;
  return at;
}

// A record as zchart writes each mark: SP pen;PU x,y;ER dx,dy and ';' or a
// line end before the next command's letters.
struct MarkRecord {
  std::int32_t pen;
  std::int32_t x, y, dx, dy;
  const char* end;  // after its ';' or line feed
  bool lineFeed;
};

// Eight bytes as one word, the first at the lowest address whatever the
// byte order, as std::memcpy loads them.
constexpr std::uint64_t wordOf(std::array<unsigned char, 8> bytes) { return std::bit_cast<std::uint64_t>(bytes); }
std::uint64_t wordAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}
// SP, a pen of one digit (not compared), ';PU': how zchart's records start.
constexpr std::uint64_t kMarkHead = wordOf({'S', 'P', 0, ';', 'P', 'U', 0, 0});
constexpr std::uint64_t kMarkHeadMask = wordOf({0xff, 0xff, 0, 0xff, 0xff, 0xff, 0, 0});

// A letter, in three instructions.
bool isLetterByte(char byte) { return static_cast<unsigned char>((byte | 0x20) - 'a') < 26; }

// The mark record at `start`, with at least kLongestMarkRecord bytes before
// the block's end; false when the bytes there are anything else. Its
// place is never -0, so that its whole corners stand for the same points.
[[gnu::always_inline]] inline bool markRecordAt(const char* const start, MarkRecord& record) {
  const auto isPair = [](const char* at, char first, char second) { return at[0] == first && at[1] == second; };
  // -0 as the pen or the rectangle's size is 0, added to a place that is not -0.
  bool negativeZero = false;
  bool unused = false;
  const char* at;
  if ((wordAt(start) & kMarkHeadMask) == kMarkHead && isDigit(start[2])) {  // zchart's pens, of one digit
    record.pen = start[2] - '0';
    at = start + 6;
  } else if (!isPair(start, 'S', 'P') || !(at = wholeAt(start + 2, record.pen, unused)) || *at != ';' ||
             !isPair(at + 1, 'P', 'U')) {
    return false;
  } else {
    at += 3;
  }
  if (!(at = wholeAt(at, record.x, negativeZero))) return false;
  if (negativeZero || *at != ',' || !(at = wholeAt(at + 1, record.y, negativeZero)) || negativeZero) return false;
  const char* last;
  if (std::memcmp(at, kZchartRectangle.data(), kZchartRectangle.size()) == 0) {
    // zchart's own, in one comparison.
    record.dx = record.dy = 2;
    last = at + kZchartRectangle.size() - 1;
    record.lineFeed = true;
  } else {
    if (*at != ';' || !isPair(at + 1, 'E', 'R') || !(at = wholeAt(at + 3, record.dx, unused))) return false;
    if (*at != ',' || !(at = wholeAt(at + 1, record.dy, unused))) return false;
    last = at[0] == '\r' && at[1] == '\n' ? at + 1 : at;
    record.lineFeed = *last == '\n';
  }
  // Most often the next record's SP, in one comparison.
  if (record.lineFeed ? std::memcmp(last + 1, "SP", 2) != 0 && (!isLetterByte(last[1]) || !isLetterByte(last[2]))
                      : *at != ';') {
    return false;
  }
  record.end = last + 1;
  return true;
}

}  // namespace

// Two numbers as parameter() reads them when each is a short integer
// straight after the one before it or a comma, as in PU-21,-52: their
// values, and how many bytes they take, none of them taken yet; 0 when the
// list holds anything else, which parameter() then reads.
std::size_t HpglReader::shortPair(Point& values) {
  if (list_ == List::Ended) return 0;
  const std::string_view bytes = input_.buffered();
  const char* const start = bytes.data();
  const char* const end = start + bytes.size();
  const char* at = start;
  if (list_ == List::AfterNumber && at != end && *at == ',') ++at;
  if (at == end || (at == start && list_ == List::AfterNumber && *at != '-' && *at != '+')) return 0;
  at = shortIntegerAt(at, end, values.x);
  if (at == nullptr) return 0;
  if (*at == ',') {
    ++at;
  } else if (*at != '-' && *at != '+') {
    return 0;
  }
  at = shortIntegerAt(at, end, values.y);
  if (at == nullptr) return 0;
  list_ = List::AfterNumber;
  return static_cast<std::size_t>(at - start);
}

// The mark records at the block's front, SP pen;PU x,y;ER dx,dy each, as
// many as follow one another, read where neither SP nor PU can draw (no
// dot pending with the pen down) and PU moves to x,y: each record's three
// commands go at once, its rectangle handed on with its whole corners, the
// read position and the pen's place kept here until the run ends. As for
// any command that draws, the visitor is asked after each record whether
// it wants more.
HpglReader::MarkRun HpglReader::readMarkRecords() {
  if ((dotPending_ && penDown_) || relative_) return MarkRun::None;
  const std::string_view bytes = input_.buffered();
  if (bytes.size() < static_cast<std::size_t>(kLongestMarkRecord)) return MarkRun::None;
  const char* const start = bytes.data();
  const char* const lastStart = start + bytes.size() - kLongestMarkRecord;
  const char* at = start;
  const char* lineStart = nullptr;
  std::uint64_t lineFeeds = 0;
  std::uint64_t records = 0;
  MarkRecord record;
  MarkRecord last{};  // taken: a record not taken may be half read
  MarkRun run = MarkRun::None;
  while (at <= lastStart && markRecordAt(at, record)) {
    run = MarkRun::More;
    ++records;
    last = record;
    at = record.end;
    if (record.lineFeed) {
      ++lineFeeds;
      lineStart = at;
    }
    if (record.pen == 0) continue;
    bool wantsMore;
    if (record.dx == 0 && record.dy == 0) {
      const Point place{static_cast<double>(record.x), static_cast<double>(record.y)};
      visitor_->line(record.pen, place, place);
      wantsMore = visitor_->wantsMore();
    } else {
      // Within 2 * kLargestNumber, as an int32_t holds them.
      wantsMore = visitor_->wholeRectangle(record.pen, record.x, record.y, record.x + record.dx, record.y + record.dy);
    }
    if (!wantsMore) {
      run = MarkRun::Last;
      break;
    }
  }
  if (run == MarkRun::None) return run;
  pen_ = last.pen;
  dotPending_ = false;
  penDown_ = false;
  position_ = {static_cast<double>(last.x), static_cast<double>(last.y)};
  carriageReturn_ = position_;
  const auto taken = static_cast<std::size_t>(at - start);
  report_.commands += 3 * records;
  if (lineFeeds == 0) {
    input_.skipWithinLine(taken);
  } else {
    input_.skipPastLineFeeds(taken, lineFeeds, static_cast<std::size_t>(lineStart - start));
  }
  return run;
}

// zchart's own records, such as SP8;PU-13,4;ER2,2 and a line feed, read
// in one loop straight from the block: SP with a pen, PU PD PA PR with no
// pair or one, ER EA with one, every number a short integer, each command
// ended by ';' or by a line end before the next command. Each command
// goes just as the general path would take it: it is taken only when the
// block holds the whole of it in one of these forms and the pen stays in
// bounds, and nothing of it is taken otherwise. As there, the visitor is
// asked whether it wants more before each command, which only a drawing
// can change. A whole mark record, SP pen;PU x,y;ER dx,dy, goes at once,
// its rectangle handed on with its whole corners, where its PU is an
// absolute move that draws nothing. Returns whether it took any command.
bool HpglReader::readRecords() {
  bool took = false;
  for (;;) {
    const std::string_view bytes = input_.buffered();
    const char* const start = bytes.data();
    const char* const end = start + bytes.size();
    if (bytes.size() < 3) return took;
    if (const MarkRun run = readMarkRecords(); run != MarkRun::None) {
      took = true;
      if (run == MarkRun::Last) return took;
      continue;
    }
    const int mnemonic = code(start[0], start[1]);
    const char* at = start + 2;
    Point values;
    bool hasPair = true;
    switch (mnemonic) {
      case code('S', 'P'): at = shortIntegerAt(at, end, values.x); break;
      case code('P', 'U'):
      case code('P', 'D'):
      case code('P', 'A'):
      case code('P', 'R'):
        hasPair = *at != ';' && *at != '\r' && *at != '\n';
        if (hasPair) at = shortPairAt(at, end, values);
        break;
      case code('E', 'R'):
      case code('E', 'A'): at = shortPairAt(at, end, values); break;
      default: return took;
    }
    if (at == nullptr || at == end) return took;
    // The list's end: ';', or a line feed (after a carriage return or not)
    // and the next command's letters.
    const char* last = at;
    if (*at == '\r' && end - at >= 2 && at[1] == '\n') ++last;
    const bool lineFeed = *last == '\n';
    if (lineFeed ? end - last < 3 || !isLetter(last[1]) || !isLetter(last[2]) : *at != ';') return took;
    const auto length = static_cast<std::size_t>(last + 1 - start);

    bool mayDraw = false;
    switch (mnemonic) {
      case code('S', 'P'):
        mayDraw = dotPending_ && penDown_ && pen_ != 0;
        flushDot();
        pen_ = static_cast<int>(values.x);
        break;
      case code('E', 'R'):
      case code('E', 'A'):
        mayDraw = pen_ != 0;
        outline(values, mnemonic == code('E', 'R'));
        break;
      default: {
        const bool relative = mnemonic == code('P', 'A')   ? false
                              : mnemonic == code('P', 'R') ? true
                                                           : relative_;
        const Point target = relative ? Point{position_.x + values.x, position_.y + values.y} : values;
        if (hasPair && (std::fabs(target.x) > kLargestNumber || std::fabs(target.y) > kLargestNumber)) return took;
        if (mnemonic == code('P', 'U')) {
          mayDraw = dotPending_ && penDown_ && pen_ != 0;
          flushDot();
          penDown_ = false;
        } else if (mnemonic == code('P', 'D')) {
          if (!penDown_) dotPending_ = true;
          penDown_ = true;
        } else {
          relative_ = relative;
        }
        if (hasPair) {
          mayDraw = mayDraw || (penDown_ && pen_ != 0);
          moveTo(target);
        }
      }
    }
    if (lineFeed) {
      input_.skipPastLineFeed(length);
    } else {
      input_.skipWithinLine(length);
    }
    ++report_.commands;
    took = true;
    if (mayDraw && !visitor_->wantsMore()) return took;
  }
}

void HpglReader::penUpOrDown(bool down) {
  if (!down) flushDot();
  if (down && !penDown_) dotPending_ = true;
  penDown_ = down;
  moveThroughPairs();
}

void HpglReader::selectPen() {
  flushDot();
  const auto pen = parameter();
  pen_ = pen ? static_cast<int>(std::lround(*pen)) : 0;
}

// CI radius[,chord]: always drawn, from angle 0 counterclockwise; the pen
// ends where it started, at the centre, in the state it was in.
void HpglReader::circle() {
  const auto radius = parameter();
  if (!radius) return;
  const double chord = chordAngle(parameter());
  if (*radius == 0) return;
  const int chords = static_cast<int>(std::ceil(360.0 / chord - 1e-9));
  const Point centre = position_;
  const Point start{centre.x + *radius, centre.y};
  Point from = start;
  for (int i = 1; i <= chords && visitor_->wantsMore(); ++i) {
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
  const PlotPosition at = input_.position();
  const auto x = parameter();
  const auto y = x ? parameter() : std::nullopt;
  const auto sweep = y ? parameter() : std::nullopt;
  if (!sweep) return;
  const double chord = chordAngle(parameter());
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
  const double end = start + radians(drawn * chords / chords);
  if (!reachable({centre.x + radius * std::cos(end), centre.y + radius * std::sin(end)}, at)) return;
  Point from = position_;
  for (int i = 1; i <= chords && visitor_->wantsMore(); ++i) {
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
  Point corner;
  if (const std::size_t length = shortPair(corner); length != 0) {
    input_.skipWithinLine(length);
  } else {
    const auto x = parameter();
    const auto y = x ? parameter() : std::nullopt;
    if (!y) return;
    corner = {*x, *y};
  }
  outline(corner, relative);
}

void HpglReader::outline(Point corner, bool relative) {
  const Point a = position_;
  const Point c = relative ? Point{a.x + corner.x, a.y + corner.y} : corner;
  if (a == c) {
    draw(a, a);
    return;
  }
  const Point corners[] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
  if (pen_ != 0) visitor_->polyline(pen_, corners, std::size(corners));
}

// DI run,rise or DR (the same in percent of P2 - P1); alone, along +x.
void HpglReader::direction(bool relative) {
  const auto run = parameter();
  const auto rise = run ? parameter() : std::nullopt;
  if (!run || !rise) {
    direction_ = {1, 0};
  } else if (relative) {
    setDirection(*run * kPaperWidth, *rise * kPaperHeight);
  } else {
    setDirection(*run, *rise);
  }
}

void HpglReader::setDirection(double run, double rise) {
  const double length = std::hypot(run, rise);
  if (length == 0 || !std::isfinite(length)) return;  // DI0,0 changes nothing
  direction_ = {run / length, rise / length};
}

// SI width,height in centimetres, or SR in percent of P2 - P1.
void HpglReader::characterSize(bool relative) {
  const auto width = parameter();
  const auto height = width ? parameter() : std::nullopt;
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
}

// DT t[,mode]: any byte but NUL, LF, ESC and ';' ends labels from now on;
// DT alone or DT; restores ETX.
void HpglReader::labelTerminator() {
  const int byte = input_.peek();
  if (byte < 0 || byte == ';') {
    terminator_ = kDefaultTerminator;
    return;
  }
  if (byte == 0 || byte == '\n' || byte == kEscape) return;
  terminator_ = input_.get();
  list_ = List::AfterNumber;  // a mode may follow after a comma
}

// LB text, up to the label terminator (ETX unless DT changed it). The pen
// advances one cell per character; CR returns to where the label line
// began, LF moves down one line (two character heights), BS back one cell.
// Every other byte is a character of one cell.
void HpglReader::label() {
  labelStart_ = input_.position();
  runOrigin_ = position_;
  for (;;) {
    const int byte = input_.get();
    if (byte < 0 || byte == terminator_) break;
    if (byte == '\r' || byte == '\n' || byte == '\b') {
      flushRun();
      if (stopped_) return;
      const double cell = 1.5 * characterWidth_;
      const Point down{direction_.y, -direction_.x};
      if (byte == '\r') {
        position_ = carriageReturn_;
      } else if (byte == '\n') {
        const Point next = along(position_, down, 2 * characterHeight_);
        if (!reachable(next, labelStart_)) return;
        position_ = next;
        carriageReturn_ = along(carriageReturn_, down, 2 * characterHeight_);
      } else {
        const Point back = along(position_, direction_, -cell);
        if (!reachable(back, labelStart_)) return;
        position_ = back;
      }
      runOrigin_ = position_;
      continue;
    }
    appendLabelCharacter(runText_, static_cast<unsigned char>(byte));
    if (++runCharacters_ == LabelRun::kMaxCharacters) flushRun();
    if (stopped_) return;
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
  const Point end = along(runOrigin_, direction_, run.advance());
  if (reachable(end, labelStart_)) {
    if (pen_ != 0 && inks) visitor_->label(run);
    position_ = end;
    runOrigin_ = position_;
  }
  runText_.clear();
  runCharacters_ = 0;
}

}  // namespace zchart::preview
