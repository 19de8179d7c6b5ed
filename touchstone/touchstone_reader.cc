/*
 * Turns the tokens of a Touchstone file into a checked description of its header and then into
 * frequency records with complex matrix values in absolute units. readHeader() comes first, as it
 * ends in finishHeader(), which settles the port count and sizes the buffers that record reading
 * fills. readRecord() then gives one record and readRun() many, both resting on recordFrom() for
 * whatever needs care. The token stream cannot step back, so a token read too early waits in
 * pendingFrequency_ or held_ and is used before the stream is asked again. An end or a failure
 * sets finished_, after which record reads give End.
 */
#include "touchstone/touchstone_reader.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "io/quoted_bytes.h"
#include "touchstone/decimal_number.h"
#include "touchstone/hertz_units.h"
#include "touchstone/option_line.h"

namespace zchart::touchstone {

namespace {

// Gives the token as it stands after "found" in a message. A word is quoted with its whole length
// beside its possibly cut text, so that a long word can be shown shortened.
std::string describe(const Token& token) {
  switch (token.kind) {
    case Token::Kind::Word: return quotedBytes(token.text, token.length, kShownBytes);
    case Token::Kind::Keyword: {
      std::string keyword(1, '[');
      keyword.append(token.text);
      keyword.push_back(']');
      return keyword;
    }
    case Token::Kind::UnclosedKeyword: return "\"[\" without \"]\"";
    case Token::Kind::OptionMarker: return "\"#\"";
    case Token::Kind::LineEnd: return "the end of the line";
    case Token::Kind::End: return "the end of the file";
    case Token::Kind::ReadError: return "a read error";
  }
  return {};
}

// A word or keyword longer than any valid one, cut by the token stream.
bool isCut(const Token& token) { return token.length > token.text.size(); }

// Copies the token's text into the message, so the problem stays usable after the next read ends
// the life of token.text.
InputProblem expected(const Token& token, std::string_view what) {
  return InputProblem{token.position, std::string(what) + ", found " + describe(token)};
}

// Nine significant digits with sign, point and an exponent such as e-308 take well under 32 bytes,
// so the text is not truncated.
std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// The two polar formats share the last lines: decibels are first turned into a magnitude, 20 dB
// giving 10, and the angle is taken in degrees. A magnitude of 2 at 90 degrees gives about (0, 2).
std::complex<double> pairValue(PairFormat format, double first, double second) {
  switch (format) {
    case PairFormat::RealImaginary: return {first, second};
    case PairFormat::MagnitudeAngle: break;
    case PairFormat::DecibelAngle: first = std::pow(10.0, first / 20.0); break;
  }
  const double radians = second * (std::numbers::pi / 180.0);
  return {first * std::cos(radians), first * std::sin(radians)};
}

}  // namespace

// The port count is kept unchecked here; finishHeader() tests it, and only for a version 1 file,
// since a version 2 file states its own.
TouchstoneReader::TouchstoneReader(ByteSource& source, int portCountFromName, bool portImpedanceComments)
    : tokens_(source), portCountFromName_(portCountFromName), portImpedanceComments_(portImpedanceComments) {}

// Counts each later option line but keeps the position of the first alone: the old count is
// compared with 0 before it goes up.
void TouchstoneReader::noteLaterOptionLine(SourcePosition position) {
  if (laterOptionLineCount_++ == 0) firstLaterOptionLine_ = position;
}

// Gives the token that finishRecord() read ahead before any new one, which keeps the tokens in
// file order. Record code that may follow a finished record has to read its first token through
// here.
Token TouchstoneReader::nextDataToken() {
  if (!held_) return tokens_.next();
  // The text stays in heldText_ until a later token is held.
  heldText_.swap(held_->text);
  // The view points into heldText_, a member, so it outlives the reset of held_ below.
  const Token token{held_->kind, held_->position, heldText_, held_->length};
  held_.reset();
  return token;
}

// Port impedance comments stand after the data they belong to, and the stream collects them while
// it looks for the next token. This therefore reads on to the next token that is no line end
// before it asks for the values. The first record decides whether every later one must have such a
// comment or must have none.
std::optional<InputProblem> TouchstoneReader::finishRecord(SourcePosition frequencyPosition, bool wordFollows) {
  // A word that follows after line ends alone needs no holding: the next
  // token read is the one it begins.
  if (!wordFollows && !tokens_.skipLineEndsInBlock()) {
    // Blank lines and comment lines come out as line ends; going past them brings all comments
    // before the next record into the stream's collection.
    Token next = tokens_.next();
    while (next.kind == Token::Kind::LineEnd) next = tokens_.next();
    // The text is copied because the token's own view lasts only until the next read.
    held_ = HeldToken{next.kind, next.position, std::string(next.text), next.length};
  }
  if (!portImpedanceComments_) return std::nullopt;
  // A malformed comment is reported before the values are looked at; otherwise it would pass for a
  // missing one and give a misleading message.
  if (const auto& problem = tokens_.portImpedanceProblem()) return problem;
  const std::optional<std::vector<double>> values = tokens_.takePortImpedances();
  // This tests whether the choice has been made, not whether it is false: the optional is empty
  // only until the first record has been finished.
  if (!hasPortImpedances_) hasPortImpedances_ = values.has_value();
  if (values.has_value() != *hasPortImpedances_) {
    return InputProblem{frequencyPosition, *hasPortImpedances_
                                               ? "expected a Port Impedance comment after this frequency's "
                                                 "data, as after the first"
                                               : "expected no Port Impedance comment after this frequency's "
                                                 "data, as none follows the first"};
  }
  if (!values) return std::nullopt;
  // The values come as real and imaginary parts in turn, so port index 1 takes values 2 and 3. The
  // stream was told to expect two for each port, which keeps these indexes in range.
  for (std::size_t port = 0; port < portImpedances_.size(); ++port) {
    portImpedances_[port] = {(*values)[2 * port], (*values)[2 * port + 1]};
  }
  return std::nullopt;
}

// Reads up to the first network data. In a version 2 file that is the line after [Network Data];
// in version 1 it is the first word outside an option line, which is already a frequency. Each
// branch takes its whole line, so the loop meets the next line at its start.
std::optional<InputProblem> TouchstoneReader::readHeader() {
  if (tokens_.readEncoding() == TokenStream::Encoding::Utf16) {
    return InputProblem{{1, 1}, "expected text in ASCII or UTF-8, found UTF-16: save the file as UTF-8 or ASCII"};
  }
  bool firstToken = true;
  for (;;) {
    const Token token = tokens_.next();
    // Line ends do not count as the first token, so blank and comment lines may stand before the
    // option line or [Version].
    const bool wasFirst = firstToken;
    if (token.kind != Token::Kind::LineEnd) firstToken = false;
    // Defaults for a file without an option line would silently misread
    // any file that is not GHz S MA R 50.
    if (wasFirst && token.kind != Token::Kind::LineEnd && token.kind != Token::Kind::ReadError &&
        token.kind != Token::Kind::OptionMarker &&
        !(token.kind == Token::Kind::Keyword && normalisedWord(token.text) == "version")) {
      return expected(token, "expected the option line");
    }
    switch (token.kind) {
      case Token::Kind::LineEnd: continue;
      case Token::Kind::ReadError: return InputProblem{token.position, "the file could not be read"};
      // A file that ends here has a header but no data; the version tells which kind of data start
      // was awaited.
      case Token::Kind::End:
        return expected(token, description_.version == 1 ? "expected network data"
                                                         : "expected [Network Data]");
      case Token::Kind::UnclosedKeyword: return expected(token, "expected a keyword in [...]");
      case Token::Kind::OptionMarker:
        // Only the first option line sets the options. Later ones are noted and skipped unparsed,
        // so their contents cannot change or fail the reading.
        if (optionLineSeen_) {
          noteLaterOptionLine(token.position);
          if (auto problem = skipLine()) return problem;
          continue;
        }
        optionLineSeen_ = true;
        if (auto problem = readOptionLine()) return problem;
        continue;
      case Token::Kind::Keyword: {
        if (wasFirst && normalisedWord(token.text) == "version") {
          if (auto problem = readVersion()) return problem;
          continue;
        }
        // Any keyword but a leading [Version] is refused while the version is 1, so
        // readHeaderKeyword() runs for version 2 files only.
        if (description_.version == 1) {
          return expected(token, "expected an option line or network data ([Version] must "
                                 "come first in a file with keywords)");
        }
        bool networkDataFollows = false;
        if (auto problem = readHeaderKeyword(token, networkDataFollows)) return problem;
        if (networkDataFollows) return finishHeader(token.position);
        continue;
      }
      case Token::Kind::Word: {
        if (description_.version != 1) {
          return expected(token, "expected a keyword or an option line before [Network Data]");
        }
        const auto frequency = parseDecimalNumber(token.text);
        // A cut word may still begin with a readable number; comparing the lengths keeps such a
        // fragment from being taken as the frequency.
        if (!frequency || token.length != token.text.size()) {
          return expected(token, "expected an option line or a frequency");
        }
        // This word is the first record's frequency and cannot be given back to the stream, so it
        // is kept for recordFrom() to use in place of a new token.
        pendingFrequency_ = PendingNumber{*frequency, token.position};
        return finishHeader(token.position);
      }
    }
  }
}

// Feeds the words to the parser one by one and copies the options only once finish() accepts the
// line as a whole. The file's end closes the line just as a line end does.
std::optional<InputProblem> TouchstoneReader::readOptionLine() {
  OptionLineParser parser;
  for (;;) {
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::LineEnd || token.kind == Token::Kind::End) {
      if (auto problem = parser.finish()) return expected(token, *problem);
      description_.options = parser.options();
      return std::nullopt;
    }
    if (token.kind != Token::Kind::Word) return expected(token, "expected an option");
    if (auto problem = parser.addWord(token.text)) return expected(token, *problem);
  }
}

// Accepts 2.0 up to but not including 3.0 and stores them all as 2, so the rest of the reader
// tells just two versions apart.
std::optional<InputProblem> TouchstoneReader::readVersion() {
  const Token token = tokens_.next();
  const auto version = token.kind == Token::Kind::Word ? parseDecimalNumber(token.text)
                                                        : std::nullopt;
  if (!version || !(*version >= 2.0 && *version < 3.0)) {
    return expected(token, "expected the version number 2.0 or 2.1 after [Version]");
  }
  description_.version = 2;
  // Version 2 values are already absolute, so absoluteValue() must not scale Z and Y by the
  // reference resistance.
  description_.normalised = false;
  return expectLineEnd();
}

// Handles one keyword with its arguments and leaves the stream after them. networkDataFollows is
// set for [Network Data] alone and tells readHeader() to finish; the caller must have it false
// beforehand. A keyword not known here is counted and its line skipped.
std::optional<InputProblem> TouchstoneReader::readHeaderKeyword(const Token& keyword,
                                                                bool& networkDataFollows) {
  const std::string name = normalisedWord(keyword.text);
  if (name == "number of ports") {
    // A second count would leave the references already read for the first.
    if (portCountSeen_) return expected(keyword, "expected one [Number of Ports]");
    long long ports = 0;
    if (auto problem = readCount("[Number of Ports]", ports)) return problem;
    // The range is tested on the wide integer, before the cast to int could change the value. The
    // position is the keyword's because readCount() has already gone past the number.
    if (ports < 1 || ports > kMaxPorts) {
      return InputProblem{keyword.position, "expected a number of ports from 1 to " +
                                                std::to_string(kMaxPorts)};
    }
    description_.portCount = static_cast<int>(ports);
    portCountSeen_ = true;
    return std::nullopt;
  }
  if (name == "two-port data order") {
    const Token token = tokens_.next();
    // Any token that is no word becomes an empty order, which matches neither name and so is
    // refused with the same message.
    const std::string order = token.kind == Token::Kind::Word ? normalisedWord(token.text) : "";
    if (order != "12_21" && order != "21_12") {
      return expected(token, "expected 12_21 or 21_12 after [Two-Port Data Order]");
    }
    description_.twentyOneFirst = order == "21_12";
    // finishHeader() demands this keyword for two ports, where the order of the off-diagonal pairs
    // would otherwise be a guess.
    twoPortOrderSeen_ = true;
    return expectLineEnd();
  }
  if (name == "number of frequencies") {
    if (auto problem = readCount("[Number of Frequencies]", description_.announcedFrequencies)) {
      return problem;
    }
    // Zero is refused because announcedFrequencies == 0 is how finishHeader() and finishData()
    // recognise that no count was given.
    if (description_.announcedFrequencies < 1) {
      return InputProblem{keyword.position, "expected at least one frequency"};
    }
    return std::nullopt;
  }
  if (name == "number of noise frequencies") {
    // The count must be a whole number, but it is not compared with the noise data, which is
    // checked and dropped.
    long long ignored = 0;
    return readCount("[Number of Noise Frequencies]", ignored);
  }
  if (name == "reference") {
    // readReferences() reads as many numbers as there are ports, so it needs the count first.
    if (!portCountSeen_) return expected(keyword, "expected [Number of Ports] before [Reference]");
    return readReferences();
  }
  if (name == "matrix format") {
    const Token token = tokens_.next();
    const std::string format = token.kind == Token::Kind::Word ? normalisedWord(token.text) : "";
    if (format == "full") description_.layout = MatrixLayout::Full;
    else if (format == "lower") description_.layout = MatrixLayout::Lower;
    else if (format == "upper") description_.layout = MatrixLayout::Upper;
    else return expected(token, "expected Full, Lower or Upper after [Matrix Format]");
    return expectLineEnd();
  }
  // The free text of the block may hold anything that looks like a keyword, so it is skipped as a
  // whole.
  if (name == "begin information") return skipInformation();
  if (name == "network data") {
    networkDataFollows = true;
    return expectLineEnd();
  }
  if (name == "mixed-mode order") {
    return expected(keyword, "expected single-ended data (mixed-mode data gives no port "
                             "impedance here)");
  }
  // These are known but out of place here. Letting them fall through to the ignored keywords would
  // hide a file whose data section is missing; a [Version] that arrives here is a second one.
  if (name == "noise data" || name == "end" || name == "version") {
    return expected(keyword, "expected [Network Data] first");
  }
  // The text is copied, as the keyword's view does not last beyond the next read; skipLine() below
  // already makes one.
  if (!firstIgnored_) firstIgnored_ = IgnoredKeyword{keyword.position, std::string(keyword.text)};
  ++ignoredCount_;
  return skipLine();
}

// Takes one whole number that must be the last thing on its line. A count is stored before the
// line end is checked, so the caller must not use it when a problem comes back.
std::optional<InputProblem> TouchstoneReader::readCount(std::string_view keyword,
                                                        long long& count) {
  const Token token = tokens_.next();
  const auto value = token.kind == Token::Kind::Word ? parseCount(token.text) : std::nullopt;
  if (!value) return expected(token, "expected a whole number after " + std::string(keyword));
  count = *value;
  return expectLineEnd();
}

// Takes exactly one positive impedance for each port and lets them run over several lines: four
// ports may have two on one line and two on the next. Starting from an empty list makes a repeated
// [Reference] replace the earlier one.
std::optional<InputProblem> TouchstoneReader::readReferences() {
  description_.references.clear();
  while (static_cast<int>(description_.references.size()) < description_.portCount) {
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::LineEnd) continue;
    const auto value = token.kind == Token::Kind::Word ? parseDecimalNumber(token.text)
                                                        : std::nullopt;
    if (!value || !(*value > 0.0)) {
      return expected(token, "expected " + std::to_string(description_.portCount) +
                                 " positive reference impedances after [Reference]");
    }
    description_.references.push_back(*value);
  }
  referencesSeen_ = true;
  // A number too many on the last line is caught here, since the loop stops at the port count.
  return expectLineEnd();
}

// The end of the file counts as a line end, so a last line without one is still whole.
std::optional<InputProblem> TouchstoneReader::expectLineEnd() {
  const Token token = tokens_.next();
  if (token.kind == Token::Kind::LineEnd || token.kind == Token::Kind::End) return std::nullopt;
  return expected(token, "expected the end of the line");
}

// Drops every token, whatever its kind, until [End Information]. Text on the line of the opening
// keyword is dropped too, as no line end is demanded after it.
std::optional<InputProblem> TouchstoneReader::skipInformation() {
  for (;;) {
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::End || token.kind == Token::Kind::ReadError) {
      return expected(token, "expected [End Information]");
    }
    if (token.kind == Token::Kind::Keyword && normalisedWord(token.text) == "end information") {
      return expectLineEnd();
    }
    // The skipped text is held to the same length limit as other tokens: one that was cut stops
    // the reading.
    if (isCut(token)) return expected(token, "expected [End Information]");
  }
}

// Goes past the line end itself, so the next token begins a new line. The file's end and a read
// error also stop it, without a problem of its own.
std::optional<InputProblem> TouchstoneReader::skipLine() {
  for (;;) {
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::LineEnd || token.kind == Token::Kind::End ||
        token.kind == Token::Kind::ReadError) {
      return std::nullopt;
    }
    if (isCut(token)) return expected(token, "expected the end of the line");
  }
}

// Checks that the header gave all that the data needs, then fills in defaults and sizes the
// buffers. It must run before any record is read, because record code indexes matrix_ and
// pairValues_ by the port count set here.
std::optional<InputProblem> TouchstoneReader::finishHeader(SourcePosition position) {
  if (description_.version == 1) {
    if (portCountFromName_ < 1) {
      return InputProblem{position, "expected a file name ending in .sNp, or --ports N, to tell "
                                    "the number of ports of a version 1 file"};
    }
    if (portCountFromName_ > kMaxPorts) {
      return InputProblem{position, "expected at most " + std::to_string(kMaxPorts) +
                                        " ports, as the file name's .sNp or --ports gives them"};
    }
    description_.portCount = portCountFromName_;
  } else {
    // This test comes before those that use portCount, which means nothing in a version 2 file
    // until the keyword has set it.
    if (!portCountSeen_) return InputProblem{position, "expected [Number of Ports] first"};
    if (description_.portCount == 2 && !twoPortOrderSeen_) {
      return InputProblem{position, "expected [Two-Port Data Order] for a 2-port file"};
    }
    if (description_.announcedFrequencies == 0) {
      return InputProblem{position, "expected [Number of Frequencies] first"};
    }
  }
  // Without [Reference], every port gets the resistance of the option line.
  if (!referencesSeen_) {
    description_.references.assign(static_cast<std::size_t>(description_.portCount),
                                   description_.options.resistance);
  }
  const auto ports = static_cast<std::size_t>(description_.portCount);
  matrix_.assign(ports * ports, {});
  // A record of more numbers than this cannot lie in one block.
  constexpr std::size_t kMostNumbersInBlock = TokenStream::kBlockSize / 2;
  // pairValues_ holds a whole record where records are lines or can fit the block, else just two
  // numbers. A number and its separator take at least two bytes, so a 64 KiB block holds at most
  // 32768: a full matrix of 128 ports just reaches that, while 129 ports need 33282. The short
  // size then makes recordInBlock() decline, and the numbers are read one by one.
  pairValues_.resize(recordsAreLines() || 2 * pairsPerRecord() <= kMostNumbersInBlock ? 2 * pairsPerRecord() : 2);
  if (portImpedanceComments_) {
    portImpedances_.assign(ports, {});
    // Two numbers for each port, real and imaginary; comments that the stream met before this call
    // are not collected.
    tokens_.expectPortImpedanceValues(2 * ports);
  }
  return std::nullopt;
}

// Gives the next number wherever it stands, going over line ends, so a record may wrap over
// several lines. The quick way is tried first; when it declines it has taken nothing, so next()
// sees the same word.
std::optional<InputProblem> TouchstoneReader::readNumber(std::string_view what, double& value) {
  for (;;) {
    if (const std::optional<double> number = tokens_.nextNumberInBlock()) {
      value = *number;
      return std::nullopt;
    }
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::LineEnd) continue;
    if (token.kind == Token::Kind::ReadError) {
      return InputProblem{token.position, "the file could not be read"};
    }
    // A word that was cut is refused even when its first part would parse.
    const auto number = token.kind == Token::Kind::Word && token.length == token.text.size()
                            ? parseDecimalNumber(token.text)
                            : std::nullopt;
    if (!number) return expected(token, what);
    value = *number;
    return std::nullopt;
  }
}

// Works out which pair of a record holds the port's diagonal element, so it needs the port count
// and layout from the header. For port index 1 of 3, Full gives 1*3+1 = 4, Lower 1*2/2+1 = 2 and
// Upper 1*3-0 = 3. For port 0 in Upper, port - 1 wraps round, but the product with 0 is still 0.
void TouchstoneReader::readDiagonalOnly(std::size_t port) {
  const auto ports = static_cast<std::size_t>(description_.portCount);
  onlyPairPort_ = port;
  // Row by row: Lower rows hold columns 0..r, Upper rows r..N-1.
  switch (description_.layout) {
    case MatrixLayout::Full: onlyPair_ = port * ports + port; break;
    case MatrixLayout::Lower: onlyPair_ = port * (port + 1) / 2 + port; break;
    case MatrixLayout::Upper: onlyPair_ = port * ports - port * (port - 1) / 2; break;
  }
}

// Alternates between the quick skip and readNumber(). The quick skip stops at a line end, a
// comment, an exponent or the block's end; readNumber() gets past that one obstacle and the quick
// skip goes on. The numbers are still checked to be numbers.
std::optional<InputProblem> TouchstoneReader::skipNumbers(std::size_t count) {
  while (count > 0) {
    count -= tokens_.skipPlainNumbersInBlock(count);
    if (count == 0) break;
    double ignored = 0.0;
    if (auto problem = readNumber("expected a number", ignored)) return problem;
    --count;
  }
  return std::nullopt;
}

// A triangular layout lists the diagonal and one side: three ports make 6 pairs instead of 9.
std::size_t TouchstoneReader::pairsPerRecord() const {
  const auto ports = static_cast<std::size_t>(description_.portCount);
  return description_.layout == MatrixLayout::Full ? ports * ports : ports * (ports + 1) / 2;
}

// Reads the numbers after a frequency until the line ends or a whole record is there. A short line
// is no problem here: count tells the caller, which may take it for noise data. With a full record
// the line end is left unread for finishRecord().
std::optional<InputProblem> TouchstoneReader::readLineOfNumbers(std::size_t& count) {
  count = 0;
  while (count < pairValues_.size()) {
    const Token token = tokens_.next();
    if (token.kind == Token::Kind::LineEnd || token.kind == Token::Kind::End) return std::nullopt;
    if (token.kind == Token::Kind::ReadError) return InputProblem{token.position, "the file could not be read"};
    const auto number = token.kind == Token::Kind::Word && token.length == token.text.size()
                            ? parseDecimalNumber(token.text)
                            : std::nullopt;
    if (!number) return expected(token, "expected a number");
    pairValues_[count++] = *number;
  }
  return std::nullopt;
}

// Sets finished_ so that a reading that failed once cannot go on in the middle of a record.
RecordOutcome TouchstoneReader::failure(InputProblem problem) {
  finished_ = true;
  return RecordOutcome{RecordOutcome::Kind::Failure, {}, std::move(problem)};
}

// Gives the pairs to convert as a half-open range. When matrices are skipped the range is empty
// and lies at the record's end, so the skip before it covers all the numbers and the skip after it
// none.
TouchstoneReader::PairsRead TouchstoneReader::pairsRead(std::size_t pairCount) const {
  if (skipMatrices_) return PairsRead{pairCount, pairCount};
  if (onlyPair_) return PairsRead{*onlyPair_, *onlyPair_ + 1};
  return PairsRead{0, pairCount};
}

// The stream may only be asked for a whole record when nothing read earlier is waiting: a pending
// frequency or held token comes before the stream's place in the file. The size test rules out
// records too large for the block.
std::optional<TokenStream::RecordInBlock> TouchstoneReader::recordInBlock(std::size_t pairCount, PairsRead pairs) {
  if (pendingFrequency_ || held_ || pairValues_.size() != 2 * pairCount) return std::nullopt;
  return tokens_.nextRecordInBlock(pairValues_, 2 * pairs.firstRead, 2 * pairs.endRead, recordsAreLines(),
                                   checkedBefore_);
}

// Tells whether a record's end needs finishRecord() for its comments. While the choice is open the
// empty optional differs from false, so the first record always goes that way. Once it is false,
// only a comment that did turn up, whole or malformed, needs the check that refuses it.
bool TouchstoneReader::withPortImpedanceComments() const {
  return portImpedanceComments_ &&
         (hasPortImpedances_ != false || tokens_.portImpedancesComplete() || tokens_.portImpedanceProblem());
}

// With the next word directly after the line end there is no comment between, and nothing to read
// ahead for.
bool TouchstoneReader::endsPlainly(const TokenStream::RecordInBlock& inBlock) const {
  return inBlock.wordFollows && !withPortImpedanceComments();
}

RecordOutcome TouchstoneReader::readRecord() {
  if (finished_) return RecordOutcome{RecordOutcome::Kind::End, {}, {}};
  const std::size_t pairCount = pairsPerRecord();
  const PairsRead pairs = pairsRead(pairCount);
  // The usual record, all in the block, is read in one pass.
  return recordFrom(recordInBlock(pairCount, pairs), pairCount, pairs);
}

// Fills the run by the quickest way that fits each record: many lines at once, one record from the
// block, or recordFrom(). An End or Failure may come back with run.count above zero; those records
// were read before it and are valid. Record comes back only when the run is full.
RecordOutcome TouchstoneReader::readRun(RecordRun& run) {
  run.count = 0;
  const std::size_t pairCount = pairsPerRecord();
  const PairsRead pairs = pairsRead(pairCount);
  const bool readsDiagonal = !skipMatrices_ && onlyPair_.has_value();
  const auto ports = static_cast<std::size_t>(description_.portCount);
  // The matrix is stored row by row, so port index 1 of 3 is at 1*3+1 = 4 whatever the file's
  // layout. It is used only when a single diagonal element is read.
  const std::size_t diagonalInMatrix = onlyPairPort_ * ports + onlyPairPort_;
  const double hertzPerUnit = description_.options.hertzPerUnit;
  // Pairs that are their values as they stand: no angle to turn, no
  // normalised Z or Y to scale.
  const bool realImaginaryAsWritten =
      description_.options.format == PairFormat::RealImaginary &&
      (!description_.normalised || description_.options.kind == ParameterKind::Scattering);
  // A record above the one before it, with nothing after it to read, needs
  // none of recordFrom()'s checks; `numbers` are its diagonal element's.
  const auto addChecked = [&](double frequency, const double* numbers) {
    run.frequencyHz[run.count] = frequency * hertzPerUnit;
    if (readsDiagonal) {
      // Written at the old count, which is below the capacity because the loop and the limit given
      // to takeRecordLines() both leave room.
      run.diagonal[run.count] = absoluteValue(pairValue(description_.options.format, numbers[0], numbers[1]));
    }
    ++run.count;
  };
  // A line that the token stream read but did not take is read once more
  // below: after a try that took none, the run's records go one by one.
  bool linesMayFollow = recordsAreLines() && pairs.endRead - pairs.firstRead <= 1 &&
                        pairValues_.size() == 2 * pairCount;
  while (run.count < RecordRun::kCapacity) {
    if (finished_) return RecordOutcome{RecordOutcome::Kind::End, {}, {}};
    // The first record has to go through recordFrom(), which refuses a negative frequency. Every
    // record taken here lies above an earlier one, so it needs no such test.
    if (linesMayFollow && recordCount_ > 0 && !pendingFrequency_ && !held_ && !withPortImpedanceComments()) {
      // At most the room left in the run is asked for. The stream itself checks that the
      // frequencies rise from previousFrequency_ and stay finite in hertz.
      const std::size_t taken = tokens_.takeRecordLines(TokenStream::RecordLines{
          std::span(lineFrequencies_).first(RecordRun::kCapacity - run.count), lineNumbers_, pairValues_.size(),
          2 * pairs.firstRead, 2 * pairs.endRead, checkedBefore_, previousFrequency_, hertzPerUnit});
      linesMayFollow = taken > 0;
      if (readsDiagonal && realImaginaryAsWritten) {
        // The usual run: the pairs are the values.
        for (std::size_t i = 0; i < taken; ++i) {
          run.frequencyHz[run.count + i] = lineFrequencies_[i] * hertzPerUnit;
          run.diagonal[run.count + i] = {lineNumbers_[2 * i], lineNumbers_[2 * i + 1]};
        }
        run.count += taken;
      } else {
        for (std::size_t i = 0; i < taken; ++i) addChecked(lineFrequencies_[i], lineNumbers_.data() + 2 * i);
      }
      if (taken > 0) {
        // The next batch or record is compared with the last line taken, so this must be up to
        // date before the loop goes round.
        previousFrequency_ = lineFrequencies_[taken - 1];
        recordCount_ += taken;
        continue;
      }
    }
    const std::optional<TokenStream::RecordInBlock> inBlock = recordInBlock(pairCount, pairs);
    // A frequency that is equal, lower or too large in hertz is left to recordFrom(), which tells
    // repeats, noise data and faults apart.
    if (inBlock && recordCount_ > 0 && inBlock->frequency > previousFrequency_ &&
        std::isfinite(inBlock->frequency * hertzPerUnit) && endsPlainly(*inBlock)) {
      previousFrequency_ = inBlock->frequency;
      ++recordCount_;
      addChecked(inBlock->frequency, pairValues_.data() + 2 * pairs.firstRead);
      continue;
    }
    // The stream has already moved past a record found in the block, so it is handed on here;
    // reading again would lose it.
    const RecordOutcome outcome = recordFrom(inBlock, pairCount, pairs);
    if (outcome.kind != RecordOutcome::Kind::Record) return outcome;
    run.frequencyHz[run.count] = outcome.record.frequencyHz;
    if (readsDiagonal) run.diagonal[run.count] = outcome.record.matrix[diagonalInMatrix];
    ++run.count;
  }
  return RecordOutcome{RecordOutcome::Kind::Record, {}, {}};
}

// Finds the frequency, judges it against the previous one, converts the wanted pairs and finishes
// the record, in that order. previousFrequency_ and recordCount_ change only once all of that has
// succeeded. inBlock, when given, means the numbers are in pairValues_ already.
RecordOutcome TouchstoneReader::recordFrom(const std::optional<TokenStream::RecordInBlock>& inBlock,
                                           std::size_t pairCount, PairsRead pairs) {
  const std::size_t firstRead = pairs.firstRead;
  const std::size_t endRead = pairs.endRead;
  PendingNumber frequency{};
  if (inBlock) {
    frequency = PendingNumber{inBlock->frequency, inBlock->frequencyPosition};
  } else if (pendingFrequency_) {
    frequency = *pendingFrequency_;
    pendingFrequency_.reset();
  } else {
    for (bool found = false; !found;) {
      const Token token = nextDataToken();
      switch (token.kind) {
        case Token::Kind::LineEnd: continue;
        // The end of the file is a proper end of the data only if finishData() agrees with the
        // number of records.
        case Token::Kind::End: return finishData(token.position);
        case Token::Kind::ReadError:
          return failure(InputProblem{token.position, "the file could not be read"});
        case Token::Kind::OptionMarker:
          if (description_.version == 1) {
            // Option lines between version 1 records are noted and skipped; version 2 has no place
            // for them in its data.
            noteLaterOptionLine(token.position);
            if (auto problem = skipLine()) return failure(*problem);
            continue;
          }
          return failure(expected(token, "expected a frequency, [Noise Data] or [End]"));
        case Token::Kind::Keyword:
          if (description_.version == 2) {
            const std::string name = normalisedWord(token.text);
            if (name == "noise data") {
              // The record count is checked before the noise data is read, so a wrong count is
              // reported at [Noise Data] and not further on.
              if (auto outcome = finishData(token.position);
                  outcome.kind == RecordOutcome::Kind::Failure) {
                return outcome;
              }
              finished_ = false;
              return skipNoiseData(std::nullopt);
            }
            if (name == "end") return finishData(token.position);
          }
          return failure(expected(token, description_.version == 2
                                             ? "expected a frequency, [Noise Data] or [End]"
                                             : "expected a frequency"));
        case Token::Kind::UnclosedKeyword:
        case Token::Kind::Word: {
          const auto value = token.kind == Token::Kind::Word && token.length == token.text.size()
                                 ? parseDecimalNumber(token.text)
                                 : std::nullopt;
          // An unclosed keyword has no value either and ends in this same message.
          if (!value) return failure(expected(token, "expected a frequency"));
          frequency = PendingNumber{*value, token.position};
          found = true;
        }
      }
    }
  }

  // A record taken from the block counts as a whole line even when it was spread over several;
  // otherwise zero stands until a line is read below.
  std::size_t numbersOnLine = inBlock ? 2 * pairCount : 0;
  if (recordsAreLines() && !inBlock) {
    // The line is read before the frequency is judged, because its length decides whether a
    // frequency that did not rise is repeated data or the start of noise data.
    if (auto problem = readLineOfNumbers(numbersOnLine)) return failure(*problem);
  }
  // Only exact equality is a repeat; the first record has nothing to repeat.
  const bool repeats = recordCount_ > 0 && frequency.value == previousFrequency_;
  const bool wholeLine = numbersOnLine == 2 * pairCount;
  // A frequency given again is more data at it (where records are lines,
  // when its line holds a whole record).
  if (recordCount_ > 0 && !(frequency.value > previousFrequency_) && !(repeats && (wholeLine || !recordsAreLines()))) {
    // Version 1 two-port noise parameters follow the network data and start
    // again at a lower frequency (or the last one), five numbers a line.
    if (description_.version == 1 && description_.portCount == 2 && !wholeLine) {
      if (auto outcome = finishData(frequency.position);
          outcome.kind == RecordOutcome::Kind::Failure) {
        return outcome;
      }
      finished_ = false;
      // numbersOnLine leaves out the frequency, so a noise line shows 4 here and 5 in the message.
      // For two ports a network line has 8 and 9.
      if (numbersOnLine + 1 != 5) {
        return failure(InputProblem{frequency.position,
                                    "expected noise parameters, 5 numbers on a line, or network data, 9, found " +
                                        std::to_string(numbersOnLine + 1)});
      }
      // The line's numbers are gone from the stream, so skipNoiseData() is told that the line is
      // done and begins counting with the next one.
      return skipNoiseData(frequency, true);
    }
    return failure(InputProblem{frequency.position, "expected a frequency above the previous one, " +
                                                        formatNumber(previousFrequency_) +
                                                        ", found " + formatNumber(frequency.value)});
  }
  // A line that got this far with too few numbers is a broken record: two ports need 2*4+1 = 9.
  if (recordsAreLines() && !wholeLine) {
    return failure(InputProblem{frequency.position,
                                "expected " + std::to_string(2 * pairCount + 1) + " numbers on the line, a " +
                                    std::to_string(description_.portCount) +
                                    "-port record of a version 1 file, found " + std::to_string(numbersOnLine + 1)});
  }
  // The count goes up only for a repeat, and the position is kept for the first of them.
  if (repeats && repeatedFrequencyCount_++ == 0) firstRepeatedFrequency_ = frequency.position;
  if (frequency.value < 0.0) {
    return failure(InputProblem{frequency.position, "expected a frequency not below 0, found " +
                                                        formatNumber(frequency.value)});
  }
  // A finite number can overflow once scaled: 1e300 in GHz would be 1e309 Hz, beyond a double.
  if (!std::isfinite(frequency.value * description_.options.hertzPerUnit)) {
    return failure(InputProblem{frequency.position, "expected a frequency below 1.8e308 Hz, found " +
                                                        formatNumber(frequency.value) + " " +
                                                        std::string(unitFor(description_.options.hertzPerUnit).name)});
  }

  // Where records are lines, or the record lay in the block, its numbers
  // are read already.
  const bool numbersRead = recordsAreLines() || inBlock;
  if (!numbersRead) {
    // Numbers before the wanted pairs are passed over. For pair 4 of a full 3-port record that is
    // 8 numbers, then 2 are read and 8 more skipped below, 18 in all.
    if (auto problem = skipNumbers(2 * firstRead)) return failure(*problem);
  }
  for (std::size_t pair = firstRead; pair < endRead; ++pair) {
    double first = 0.0;
    double second = 0.0;
    if (numbersRead) {
      first = pairValues_[2 * pair];
      second = pairValues_[2 * pair + 1];
    } else {
      if (auto problem = readNumber("expected a number", first)) return failure(*problem);
      if (auto problem = readNumber("expected a number", second)) return failure(*problem);
    }
    // Elements outside the range keep the zero that finishHeader() gave them, since nothing else
    // writes to the matrix.
    storeValue(pair, pairValue(description_.options.format, first, second));
  }
  if (!numbersRead) {
    if (auto problem = skipNumbers(2 * (pairCount - endRead))) return failure(*problem);
  }
  // The usual record, followed by the next one's frequency, has nothing
  // after it to finish.
  const bool finished = inBlock && endsPlainly(*inBlock);
  if (!finished) {
    // Reading ahead comes after the record's last number, never before, since it would otherwise
    // take the record's own data for the next token.
    if (auto problem = finishRecord(frequency.position, inBlock && inBlock->wordFollows)) return failure(*problem);
  }
  previousFrequency_ = frequency.value;
  ++recordCount_;
  const bool withPortImpedances = hasPortImpedances_.value_or(false);
  // The record is given views of matrix_ and portImpedances_, not copies, and the next record
  // overwrites both. An empty view says that matrices are skipped or that the file has no port
  // impedance comments.
  const SweepRecord record{frequency.value * description_.options.hertzPerUnit,
                           skipMatrices_ ? std::span<const std::complex<double>>() : matrix_,
                           withPortImpedances ? std::span<const std::complex<double>>(portImpedances_)
                                              : std::span<const std::complex<double>>()};
  return RecordOutcome{RecordOutcome::Kind::Record, record, {}};
}

// Normalised Z and Y are scaled by the option line's resistance: with 50 ohms an impedance of 2
// becomes 100 ohms and an admittance of 2 becomes 0.04 siemens. Other kinds pass unchanged.
std::complex<double> TouchstoneReader::absoluteValue(std::complex<double> value) const {
  if (description_.normalised) {
    if (description_.options.kind == ParameterKind::Impedance) value *= description_.options.resistance;
    if (description_.options.kind == ParameterKind::Admittance) value /= description_.options.resistance;
  }
  return value;
}

// Puts a pair, counted in file order, at its row and column. In the 21-first order of a full
// 2-port matrix, pair 1 would fall on row 0, column 1 and is swapped to row 1, column 0; the
// diagonal pairs stay put.
void TouchstoneReader::storeValue(std::size_t pairIndex, std::complex<double> value) {
  const auto ports = static_cast<std::size_t>(description_.portCount);
  value = absoluteValue(value);
  std::size_t row = pairIndex / ports;
  std::size_t column = pairIndex % ports;
  if (description_.layout == MatrixLayout::Full) {
    if (ports == 2 && description_.twentyOneFirst && row != column) std::swap(row, column);
    matrix_[row * ports + column] = value;
    return;
  }
  // Triangular layouts list row by row: row r holds columns 0..r (Lower) or
  // r..N-1 (Upper); the other triangle mirrors it.
  std::size_t remaining = pairIndex;
  row = 0;
  // Takes whole rows off the index until the rest falls inside one. With three ports, pair 4 in
  // Lower passes rows of 1 and 2 and ends at row 2, column 1; in Upper it passes a row of 3 and
  // ends at row 1, column 2. The index must be below ports*(ports+1)/2, or the row would run past
  // the matrix.
  for (;; ++row) {
    const std::size_t rowLength = description_.layout == MatrixLayout::Lower ? row + 1 : ports - row;
    if (remaining < rowLength) break;
    remaining -= rowLength;
  }
  column = description_.layout == MatrixLayout::Lower ? remaining : row + remaining;
  matrix_[row * ports + column] = value;
  matrix_[column * ports + row] = value;
}

// Checks the noise data to its end and drops it, so the outcome is End or a failure. firstValue is
// a number the caller has already taken from the stream, and lineDone says that the rest of its
// line went with it.
RecordOutcome TouchstoneReader::skipNoiseData(std::optional<PendingNumber> firstValue, bool lineDone) {
  // Version 1 noise records are lines of five numbers: anything else means
  // the network data went on after a frequency that did not rise.
  constexpr int kNoiseValuesPerLine = 5;
  int valuesOnLine = firstValue && !lineDone ? 1 : 0;
  SourcePosition lineStart = firstValue ? firstValue->position : SourcePosition{};
  const auto lineIsWhole = [&]() {
    // Blank lines pass with a count of 0, and version 2 noise data may be split over lines in any
    // way.
    return description_.version != 1 || valuesOnLine == 0 || valuesOnLine == kNoiseValuesPerLine;
  };
  const auto brokenLine = [&]() {
    return failure(InputProblem{lineStart, "expected noise parameters, 5 numbers on a line, found " +
                                               std::to_string(valuesOnLine) +
                                               " (or a frequency above the previous one)"});
  };
  for (;;) {
    const Token token = tokens_.next();
    switch (token.kind) {
      case Token::Kind::LineEnd:
        if (!lineIsWhole()) return brokenLine();
        valuesOnLine = 0;
        continue;
      case Token::Kind::End:
        // A last line without a line end is held to the same count. In version 2 the file's end is
        // accepted here without [End].
        if (!lineIsWhole()) return brokenLine();
        finished_ = true;
        return RecordOutcome{RecordOutcome::Kind::End, {}, {}};
      case Token::Kind::ReadError:
        return failure(InputProblem{token.position, "the file could not be read"});
      case Token::Kind::OptionMarker:
        if (auto problem = skipLine()) return failure(*problem);
        // skipLine() has taken the line end as well, so the count must start afresh.
        valuesOnLine = 0;
        continue;
      case Token::Kind::Keyword:
        if (description_.version == 2 && normalisedWord(token.text) == "end") {
          finished_ = true;
          return RecordOutcome{RecordOutcome::Kind::End, {}, {}};
        }
        return failure(expected(token, "expected a noise parameter"));
      case Token::Kind::UnclosedKeyword:
      case Token::Kind::Word:
        if (token.kind == Token::Kind::UnclosedKeyword || !parseDecimalNumber(token.text)) {
          return failure(expected(token, "expected a noise parameter"));
        }
        // Remembers where the line's first number stands, the place brokenLine() reports.
        if (valuesOnLine == 0) lineStart = token.position;
        ++valuesOnLine;
        continue;
    }
  }
}

// Closes the network data, refusing a file with no records or with a number other than the one
// announced: 201 announced and 200 read is a failure. When noise data follows, the caller clears
// finished_ again and skipNoiseData() sets it at the real end.
RecordOutcome TouchstoneReader::finishData(SourcePosition position) {
  finished_ = true;
  if (recordCount_ == 0) return failure(InputProblem{position, "expected network data, found none"});
  // Zero means that nothing was announced, as in a version 1 file. The cast is sound because the
  // header accepts only counts of at least 1.
  if (description_.announcedFrequencies != 0 &&
      recordCount_ != static_cast<std::uint64_t>(description_.announcedFrequencies)) {
    return failure(InputProblem{position, "expected " +
                                              std::to_string(description_.announcedFrequencies) +
                                              " frequencies as [Number of Frequencies] says, found " +
                                              std::to_string(recordCount_)});
  }
  return RecordOutcome{RecordOutcome::Kind::End, {}, {}};
}

}  // namespace zchart::touchstone
