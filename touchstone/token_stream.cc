#include "touchstone/token_stream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "io/quoted_bytes.h"
#include "touchstone/decimal_number.h"
#include "touchstone/line_of_numbers.h"

namespace zchart::touchstone {

namespace {

constexpr int kEnd = -1;
constexpr int kControlZ = 0x1A;

constexpr bool isSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

constexpr bool endsWord(int c) { return c == kEnd || c == '\n' || c == '!' || isSeparator(c); }

bool isCommentBlank(char c) { return c == ' ' || c == '\t' || c == '!' || c == '\v' || c == '\f'; }

// The words of a comment, '!' counting as a blank.
std::vector<std::string_view> commentWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isCommentBlank(text[at])) ++at;
    const std::size_t begin = at;
    while (at < text.size() && !isCommentBlank(text[at])) ++at;
    if (at > begin) words.push_back(text.substr(begin, at - begin));
  }
  return words;
}

bool startsWithWordsIgnoringCase(std::string_view& text, std::string_view first, std::string_view second) {
  const auto skipBlanks = [&]() {
    while (!text.empty() && isCommentBlank(text.front())) text.remove_prefix(1);
  };
  const auto take = [&](std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    text.remove_prefix(word.size());
    return true;
  };
  skipBlanks();
  if (!take(first)) return false;
  const std::size_t before = text.size();
  skipBlanks();
  // "Impedance6.47" is the word and its first number; "Impedances" is
  // another word.
  return text.size() < before && take(second) &&
         (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())));
}

// The bytes that go on a word once it has begun, and those that may begin
// one: neither separators, line ends, '!' nor Ctrl-Z; nor '[' and '#' at
// its start.
struct ByteClasses {
  bool inWord[256];
  bool startsWord[256];
};

constexpr ByteClasses kByteClasses = [] {
  ByteClasses classes{};
  for (int c = 0; c < 256; ++c) {
    classes.inWord[c] = !endsWord(c) && c != kControlZ;
    classes.startsWord[c] = classes.inWord[c] && c != '[' && c != '#';
  }
  return classes;
}();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Whether the word that begins at `word` ends at `after`, inside the block
// that ends at `end`, uncut.
bool endsWordInBlock(const char* word, const char* after, const char* end) {
  return after != end && !kByteClasses.inWord[static_cast<unsigned char>(*after)] &&
         static_cast<std::size_t>(after - word) <= TokenStream::kMaxTextLength;
}

// The end of a number without an exponent ("-12.5", ".5", "5.") that
// begins at `at`, which parseDecimalNumber accepts whenever its word is no
// longer than a token keeps; nullptr when none begins there.
const char* endOfPlainNumber(const char* at, const char* end) {
  if (at != end && (*at == '+' || *at == '-')) ++at;
  const char* const whole = at;
  at = endOfDigits(at, end);
  bool anyDigit = at != whole;
  if (at != end && *at == '.') {
    const char* const fraction = ++at;
    at = endOfDigits(at, end);
    anyDigit = anyDigit || at != fraction;
  }
  return anyDigit ? at : nullptr;
}

// Reads the word at `at` as parseDecimalNumber does, when it ends in the
// block uncut, and moves `at` past it; false when it is no number.
bool readWordInBlock(const char*& at, const char* end, double& value) {
  const char* word = at;
  while (word != end && kByteClasses.inWord[static_cast<unsigned char>(*word)]) ++word;
  if (word == at || !endsWordInBlock(at, word, end)) return false;
  const auto number = parseDecimalNumber(std::string_view(at, static_cast<std::size_t>(word - at)));
  if (!number) return false;
  value = *number;
  at = word;
  return true;
}

// Reads a word that shortWordValue() does not take as parseDecimalNumber
// does, into `value`; false when it is no number. Out of line, so that the
// usual word's value goes on in a register.
[[gnu::noinline]] bool readOtherWord(std::string_view text, double& value) {
  auto number = wordValue(text);
  if (!number) number = parseDecimalNumber(text);
  if (number) value = *number;
  return number.has_value();
}

}  // namespace

void TokenStream::expectPortImpedanceValues(std::size_t count) {
  expectedPortImpedanceValues_ = count;
  portImpedanceValues_.reserve(count);
}

std::optional<std::vector<double>> TokenStream::takePortImpedances() {
  if (!portImpedanceComplete_) return std::nullopt;
  portImpedanceComplete_ = false;
  std::vector<double> values;
  values.swap(portImpedanceValues_);
  portImpedanceValues_.reserve(expectedPortImpedanceValues_);
  return values;
}

void TokenStream::notePortImpedanceComment(SourcePosition position) {
  std::string_view text(comment_.data(), comment_.size());
  const bool opens = startsWithWordsIgnoringCase(text, "port", "impedance");
  const bool continues = !opens && portImpedanceOpen_;
  if (!opens && !continues) return;
  if (opens && (portImpedanceOpen_ || portImpedanceComplete_)) {
    portImpedanceProblem_ = InputProblem{position, "expected " + std::to_string(expectedPortImpedanceValues_ / 2) +
                                                       " port impedances in the Port Impedance comment before this"};
    return;
  }
  std::vector<double> values;
  for (const std::string_view word : commentWords(text)) {
    const auto value = parseDecimalNumber(word);
    if (!value) {
      // A comment that only follows an unfinished one may be any comment.
      if (continues) {
        portImpedanceProblem_ = InputProblem{position, "expected " + std::to_string(expectedPortImpedanceValues_ / 2) +
                                                           " port impedances in the Port Impedance comment before this"};
      } else {
        portImpedanceProblem_ = InputProblem{position, "expected port impedances, pairs of numbers, after "
                                                       "Port Impedance, found " + quotedBytes(word, kShownBytes)};
      }
      return;
    }
    values.push_back(*value);
  }
  portImpedanceValues_.insert(portImpedanceValues_.end(), values.begin(), values.end());
  if (portImpedanceValues_.size() > expectedPortImpedanceValues_) {
    portImpedanceProblem_ = InputProblem{position, "expected " + std::to_string(expectedPortImpedanceValues_ / 2) +
                                                       " port impedances, pairs of numbers, after Port Impedance, found " +
                                                       std::to_string(portImpedanceValues_.size()) + " numbers"};
    return;
  }
  portImpedanceOpen_ = portImpedanceValues_.size() < expectedPortImpedanceValues_;
  portImpedanceComplete_ = !portImpedanceOpen_;
}

// The block keeps room past its end for the bytes a line's check loads
// after the line.
TokenStream::TokenStream(ByteSource& source)
    : source_(source), block_(kBlockSize + LineOfNumbers::kReadPast) {
  text_.reserve(kMaxTextLength);
}

TokenStream::Encoding TokenStream::readEncoding() {
  // The first two bytes, unread: a block may hold fewer, so they are
  // gathered at its front.
  while (!exhausted_ && limit_ - position_ < 3) {
    const std::size_t kept = limit_ - position_;
    std::copy(block_.begin() + static_cast<std::ptrdiff_t>(position_), block_.begin() + static_cast<std::ptrdiff_t>(limit_),
              block_.begin());
    position_ = 0;
    limit_ = kept;
    const auto count = source_.readSome(std::span(block_).first(kBlockSize).subspan(kept));
    if (!count || *count == 0) {
      exhausted_ = true;
      failed_ = !count;
      break;
    }
    limit_ += *count;
  }
  const std::string_view start(block_.data() + position_, limit_ - position_);
  if (start.starts_with("\xEF\xBB\xBF")) {
    position_ += 3;
    return Encoding::Text;
  }
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return Encoding::Utf16;
  if (start.size() >= 2 && (start[0] == '\0') != (start[1] == '\0')) return Encoding::Utf16;
  return Encoding::Text;
}

int TokenStream::refill() {
  if (exhausted_) return kEnd;
  const auto count = source_.readSome(std::span(block_).first(kBlockSize));
  if (!count || *count == 0) {
    exhausted_ = true;
    failed_ = !count;
    return kEnd;
  }
  position_ = 0;
  limit_ = *count;
  return peek();
}

int TokenStream::peek() {
  if (position_ >= limit_) return refill();
  const int c = static_cast<unsigned char>(block_[position_]);
  if (c == kControlZ) {
    exhausted_ = true;
    limit_ = position_;
    return kEnd;
  }
  return c;
}

// A CR passes as a byte of its line: takeLoneCarriageReturn ends the line
// where no LF follows it.
void TokenStream::take() {
  if (block_[position_] == '\n') {
    here_.passLineEnd();
  } else {
    here_.passByte();
  }
  ++position_;
}

void TokenStream::appendToText(int character, std::size_t& length) {
  if (text_.size() < kMaxTextLength) text_.push_back(static_cast<char>(character));
  ++length;
}

bool TokenStream::takeLoneCarriageReturn() {
  take();
  if (!endsLine('\r', peek())) return false;
  here_.passLineEnd();
  return true;
}

// Network data are lines of numbers: a word after plain blanks, or the
// line's end, that lies whole in the block needs none of next()'s
// byte-by-byte care. nullopt for anything else, with nothing taken.
std::optional<Token> TokenStream::nextInBlock() {
  const char* const begin = block_.data() + position_;
  const char* const end = block_.data() + limit_;
  const char* at = begin;
  while (at != end && isBlank(*at)) ++at;
  if (at == end) return std::nullopt;
  if (*at == '\n') {
    Token token{Token::Kind::LineEnd, here_, {}, 0};
    token.position.column += static_cast<std::size_t>(at - begin);
    ++here_.line;
    here_.column = 1;
    position_ += static_cast<std::size_t>(at - begin) + 1;
    return token;
  }
  if (!kByteClasses.startsWord[static_cast<unsigned char>(*at)]) return std::nullopt;
  const char* const word = at;
  // One byte past the longest text kept marks a word cut there.
  const char* const cut = end - word > static_cast<std::ptrdiff_t>(kMaxTextLength) ? word + kMaxTextLength + 1 : end;
  while (at != cut && kByteClasses.inWord[static_cast<unsigned char>(*at)]) ++at;
  if (at == end) return std::nullopt;
  const auto length = static_cast<std::size_t>(at - word);
  Token token{Token::Kind::Word, here_, std::string_view(word, std::min(length, kMaxTextLength)), length};
  token.position.column += static_cast<std::size_t>(word - begin);
  here_.column += static_cast<std::size_t>(at - begin);
  position_ += static_cast<std::size_t>(at - begin);
  return token;
}

std::optional<double> TokenStream::nextNumberInBlock() {
  const char* const begin = block_.data() + position_;
  const char* const end = block_.data() + limit_;
  const char* at = begin;
  while (at != end && isBlank(*at)) ++at;
  const auto number = leadingNumber(std::string_view(at, static_cast<std::size_t>(end - at)));
  // The word must end right after the number, inside the block, uncut.
  if (!number || !endsWordInBlock(at, at + number->length, end)) return std::nullopt;
  const auto taken = static_cast<std::size_t>(at - begin) + number->length;
  here_.column += taken;
  position_ += taken;
  return number->value;
}

std::size_t TokenStream::skipPlainNumbersInBlock(std::size_t count) {
  const char* const begin = block_.data() + position_;
  const char* const end = block_.data() + limit_;
  const char* at = begin;
  const char* taken = begin;
  std::size_t numbers = 0;
  for (; numbers < count; ++numbers) {
    while (at != end && isBlank(*at)) ++at;
    const char* const number = endOfPlainNumber(at, end);
    if (number == nullptr || !endsWordInBlock(at, number, end)) break;
    at = taken = number;
  }
  here_.column += static_cast<std::size_t>(taken - begin);
  position_ += static_cast<std::size_t>(taken - begin);
  return numbers;
}

void TokenStream::advanceInBlock(const char* to, std::uint64_t lineEnds, const char* lineStart) {
  const char* const begin = block_.data() + position_;
  if (lineEnds == 0) {
    here_.column += static_cast<std::size_t>(to - begin);
  } else {
    here_.line += lineEnds;
    here_.column = 1 + static_cast<std::size_t>(to - lineStart);
  }
  position_ += static_cast<std::size_t>(to - begin);
}

bool TokenStream::skipLineEndsInBlock() {
  const char* const end = block_.data() + limit_;
  const char* at = block_.data() + position_;
  const char* lineStart = at;
  std::uint64_t lineEnds = 0;
  for (; at != end && (isBlank(*at) || *at == '\n'); ++at) {
    if (*at == '\n') {
      ++lineEnds;
      lineStart = at + 1;
    }
  }
  advanceInBlock(at, lineEnds, lineStart);
  return at != end && kByteClasses.startsWord[static_cast<unsigned char>(*at)];
}

// Inlined in its callers: a record's calls cost about as much as its bookkeeping.
[[gnu::always_inline]] inline const char* TokenStream::recordOnLine(const char* line, const char* end,
                                                                   std::size_t valueCount, std::size_t firstRead,
                                                                   std::size_t endRead, double* read,
                                                                   bool checkedBefore, double& frequency) {
  const auto* const lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
  if (lineEnd == nullptr) return nullptr;
  // A CR before the LF is a blank of the line.
  const char* const wordsEnd = lineEnd != line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
  const auto length = static_cast<std::size_t>(wordsEnd - line);
  if (!(checkedBefore ? numbers_.readBounds(line, length) : numbers_.read(line, length)) ||
      numbers_.wordCount() != valueCount + 1) {
    return nullptr;
  }
  // Converts the word at `start`, leaving its end in `wordEnd`.
  std::size_t wordEnd = 0;
  const auto convert = [&](std::size_t start, double& value) {
    wordEnd = numbers_.wordEnd(start);
    const std::string_view text(line + start, wordEnd - start);
    return shortWordValue(text, value) || readOtherWord(text, value);
  };
  if (!convert(0, frequency)) return nullptr;
  if (firstRead == endRead) return lineEnd;
  // The numbers read are words one after another, the first of them
  // right after the frequency or counted from the line's start.
  std::size_t start = firstRead > 0 ? numbers_.wordStart(firstRead + 1) : numbers_.nextWordStart(wordEnd);
  for (double* value = read;; start = numbers_.nextWordStart(wordEnd)) {
    if (!convert(start, *value)) return nullptr;
    if (++value == read + (endRead - firstRead)) return lineEnd;
  }
}

void TokenStream::takeRecordLine(RecordInBlock& record, const char* lineEnd, std::uint64_t lineEnds,
                                 const char* lineStart) {
  // The next line's first word, right after the line end, is all that
  // skipLineEndsInBlock() would take there.
  const char* const end = block_.data() + limit_;
  record.wordFollows = lineEnd + 1 != end && kByteClasses.startsWord[static_cast<unsigned char>(lineEnd[1])];
  if (record.wordFollows) {
    advanceInBlock(lineEnd + 1, lineEnds + 1, lineEnd + 1);
  } else {
    advanceInBlock(lineEnd, lineEnds, lineStart);
  }
}

std::optional<TokenStream::RecordInBlock> TokenStream::nextRecordInBlock(std::span<double> values,
                                                                         std::size_t firstRead, std::size_t endRead,
                                                                         bool oneLine, bool checkedBefore) {
  // The usual record begins where the one before it left off.
  const char* const at = block_.data() + position_;
  const bool wordHere = position_ != limit_ && kByteClasses.startsWord[static_cast<unsigned char>(*at)];
  if (oneLine && wordHere) {
    RecordInBlock record{0.0, here_, false};
    if (const char* const taken =
            recordOnLine(at, block_.data() + limit_, values.size(), firstRead, endRead,
                         values.data() + firstRead, checkedBefore, record.frequency)) {
      takeRecordLine(record, taken, 0, at);
      return record;
    }
  }
  return recordAfterBlanks(values, firstRead, endRead, oneLine, checkedBefore, oneLine && wordHere);
}

std::size_t TokenStream::takeRecordLines(const RecordLines& lines) {
  const char* const end = block_.data() + limit_;
  const char* at = block_.data() + position_;
  // The fields in locals of their own, which the calls cannot change.
  const std::size_t valueCount = lines.valueCount;
  const std::size_t firstRead = lines.firstRead;
  const std::size_t endRead = lines.endRead;
  const std::size_t readCount = endRead - firstRead;
  const bool checkedBefore = lines.checkedBefore;
  const double scale = lines.scale;
  double* const frequencies = lines.frequencies.data();
  const std::size_t most = lines.frequencies.size();
  double* read = lines.read.data();
  double previous = lines.after;
  std::size_t taken = 0;
  // Each record taken is followed by a word; the first is looked at here.
  if (at == end || !kByteClasses.startsWord[static_cast<unsigned char>(*at)]) return 0;
  for (; taken < most; ++taken) {
    double frequency = 0.0;
    // The numbers read go straight to their record's place.
    const char* const lineEnd =
        recordOnLine(at, end, valueCount, firstRead, endRead, read, checkedBefore, frequency);
    if (lineEnd == nullptr || !(frequency > previous) || !std::isfinite(frequency * scale) ||
        lineEnd + 1 == end || !kByteClasses.startsWord[static_cast<unsigned char>(lineEnd[1])]) {
      break;
    }
    frequencies[taken] = frequency;
    read += readCount;
    previous = frequency;
    at = lineEnd + 1;
  }
  // Each record took its line end: the next begins a line.
  if (taken > 0) {
    here_.line += taken;
    here_.column = 1;
    position_ = static_cast<std::size_t>(at - block_.data());
  }
  return taken;
}

std::optional<TokenStream::RecordInBlock> TokenStream::recordAfterBlanks(std::span<double> values,
                                                                         std::size_t firstRead, std::size_t endRead,
                                                                         bool oneLine, bool checkedBefore,
                                                                         bool lineTried) {
  const char* const end = block_.data() + limit_;
  const char* at = block_.data() + position_;
  const char* lineStart = at;
  std::uint64_t lineEnds = 0;
  const auto skipBlanks = [&](bool lineEndsToo) {
    for (; at != end; ++at) {
      if (isBlank(*at)) continue;
      if (*at != '\n' || !lineEndsToo) break;
      ++lineEnds;
      lineStart = at + 1;
    }
  };
  // A number the quickest exact reading cannot take is read from its word
  // as next()'s would be.
  const auto read = [&](double& value) {
    if (const auto number = leadingNumber(std::string_view(at, static_cast<std::size_t>(end - at)))) {
      if (!endsWordInBlock(at, at + number->length, end)) return false;
      value = number->value;
      at += number->length;
      return true;
    }
    return readWordInBlock(at, end, value);
  };
  skipBlanks(true);
  RecordInBlock record{0.0, here_, false};
  if (lineEnds == 0) {
    record.frequencyPosition.column += static_cast<std::size_t>(at - (block_.data() + position_));
  } else {
    record.frequencyPosition.line += lineEnds;
    record.frequencyPosition.column = 1 + static_cast<std::size_t>(at - lineStart);
  }
  if (oneLine && !lineTried) {
    if (const char* const taken = recordOnLine(at, end, values.size(), firstRead, endRead, values.data() + firstRead,
                                               checkedBefore, record.frequency)) {
      takeRecordLine(record, taken, lineEnds, lineStart);
      return record;
    }
  }
  if (!read(record.frequency)) return std::nullopt;
  for (std::size_t i = 0; i < values.size(); ++i) {
    skipBlanks(!oneLine);
    if (i >= firstRead && i < endRead) {
      if (!read(values[i])) return std::nullopt;
      continue;
    }
    // Only checked: a plain number needs no reading, and any other is
    // checked by reading it.
    const char* const number = endOfPlainNumber(at, end);
    if (number != nullptr && endsWordInBlock(at, number, end)) {
      at = number;
      continue;
    }
    double ignored = 0.0;
    if (!readWordInBlock(at, end, ignored)) return std::nullopt;
  }
  advanceInBlock(at, lineEnds, lineStart);
  return record;
}

Token TokenStream::next() {
  if (auto token = nextInBlock()) return *token;
  int c = peek();
  SourcePosition start = here_;
  const auto lineEnd = [&]() { return Token{Token::Kind::LineEnd, start, {}, 0}; };
  for (;;) {
    while (isSeparator(c)) {
      start = here_;
      if (c == '\r' && takeLoneCarriageReturn()) return lineEnd();
      if (c != '\r') take();
      c = peek();
    }
    if (c != '!') break;
    const SourcePosition commentStart = here_;
    comment_.clear();
    bool lineEnded = false;
    while (c != kEnd && c != '\n') {
      start = here_;
      if (c == '\r') {
        lineEnded = takeLoneCarriageReturn();
        if (lineEnded) break;
      } else {
        if (comment_.size() < kMaxCommentLength) comment_.push_back(static_cast<char>(c));
        take();
      }
      c = peek();
    }
    if (expectedPortImpedanceValues_ > 0) notePortImpedanceComment(commentStart);
    if (lineEnded) return lineEnd();
  }
  text_.clear();
  std::size_t length = 0;
  start = here_;
  const auto token = [&](Token::Kind kind) {
    return Token{kind, start, std::string_view(text_.data(), text_.size()), length};
  };
  if (c == kEnd) return token(failed_ ? Token::Kind::ReadError : Token::Kind::End);
  if (c == '\n') {
    take();
    return token(Token::Kind::LineEnd);
  }
  if (c == '#') {
    take();
    return token(Token::Kind::OptionMarker);
  }
  if (c == '[') {
    take();
    for (c = peek(); c != ']'; c = peek()) {
      if (c == kEnd || c == '\n' || c == '\r' || length > kMaxTextLength) {
        return token(Token::Kind::UnclosedKeyword);
      }
      appendToText(c, length);
      take();
    }
    take();
    return token(Token::Kind::Keyword);
  }
  // No valid token is longer than the text kept of it: a word that goes on
  // past that ends there, so that input without separators ends too.
  while (!endsWord(c) && length <= kMaxTextLength) {
    appendToText(c, length);
    take();
    c = peek();
  }
  return token(Token::Kind::Word);
}

}  // namespace zchart::touchstone
