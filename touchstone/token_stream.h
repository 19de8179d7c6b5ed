#ifndef ZCHART_TOUCHSTONE_TOKEN_STREAM_H
#define ZCHART_TOUCHSTONE_TOKEN_STREAM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/byte_streams.h"
#include "touchstone/line_of_numbers.h"
#include "touchstone/source_position.h"

namespace zchart::touchstone {

struct Token {
  enum class Kind {
    Word,            // a run of bytes up to white space, '!' or the line end
    Keyword,         // "[...]" on one line; text is what stands inside
    UnclosedKeyword, // "[" with no "]" before the line end
    OptionMarker,    // a '#' that begins a token
    LineEnd,
    End,
    ReadError
  };
  Kind kind;
  SourcePosition position;
  // The token's bytes, cut to kMaxTextLength; valid until the next read.
  std::string_view text;
  // The token's whole length in bytes; a word longer than kMaxTextLength
  // is cut one byte past it, which no valid word is.
  std::size_t length;
};

// Splits a Touchstone file into tokens, read in large blocks. '!' starts a
// comment that runs to the line end; blanks, tabs, VT and FF separate
// tokens; LF, CR LF and a CR alone (old Mac files) end a line; a Ctrl-Z
// byte ends the input.
class TokenStream {
 public:
  static constexpr std::size_t kMaxTextLength = 256;
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit TokenStream(ByteSource& source);
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;

  Token next();
  // The next token's value when it is a number that lies whole in the block
  // after plain blanks, which the quickest exact reading takes: what
  // parseDecimalNumber would give for next()'s word. nullopt for anything
  // else, with nothing taken.
  std::optional<double> nextNumberInBlock();
  // Takes up to `count` tokens that are numbers without an exponent (which
  // parseDecimalNumber accepts, none too large) while they lie whole in the
  // block after plain blanks; how many it took.
  std::size_t skipPlainNumbersInBlock(std::size_t count);

  // A record of network data taken straight from the block when all of it
  // lies there in the usual form: after blanks and line ends, a frequency
  // and `values.size()` numbers, all on the frequency's line when
  // `oneLine`. Numbers from `firstRead` up to `endRead` are read into
  // `values` as parseDecimalNumber reads them, the others only checked.
  // nullopt for anything that needs next()'s care (a comment, a CR, a word
  // that is no number, the block's end), with nothing taken. With
  // `checkedBefore` (the bytes are those of a reading that checked every
  // number), a record on one line only finds the bounds of the numbers it
  // does not read. A record on one line whose next line begins with a word
  // is taken with its line end: `wordFollows` says so, and that word is the
  // one next() would give after skipLineEndsInBlock().
  struct RecordInBlock {
    double frequency;
    SourcePosition frequencyPosition;
    bool wordFollows;
  };
  std::optional<RecordInBlock> nextRecordInBlock(std::span<double> values, std::size_t firstRead,
                                                 std::size_t endRead, bool oneLine, bool checkedBefore = false);
  // Records that each stand on a line of their own in the block, as
  // nextRecordInBlock() takes them with `oneLine`, one after another while
  // the next line begins with a word and each frequency is above the one
  // before it (the first above `after`) and finite times `scale`: at most
  // `frequencies.size()`. Of each, its frequency, and its numbers from
  // `firstRead` up to `endRead` (of `valueCount`) in `read`, record after
  // record, which holds room for them all. How many it took; the record
  // after them is left untaken.
  struct RecordLines {
    std::span<double> frequencies;
    std::span<double> read;
    std::size_t valueCount;
    std::size_t firstRead;
    std::size_t endRead;
    bool checkedBefore;
    double after;
    double scale;
  };
  std::size_t takeRecordLines(const RecordLines& lines);
  // Takes the blanks and line ends that lie in the block; true when a word
  // begins right after them, which next() would give.
  bool skipLineEndsInBlock();

  // What the file's first bytes say of its encoding. A UTF-8 byte order
  // mark is skipped; UTF-16, with its mark or without (a NUL byte among
  // the first two), is left for the reader to refuse. Call before next().
  enum class Encoding { Text, Utf16 };
  Encoding readEncoding();

  // From here on, comments that begin "Port Impedance" give `count`
  // numbers (the real and imaginary part of each port's impedance), going
  // on in the comment lines that follow while fewer.
  void expectPortImpedanceValues(std::size_t count);
  // The numbers of the last whole Port Impedance comment read since the
  // last call, if any.
  std::optional<std::vector<double>> takePortImpedances();
  // Whether takePortImpedances() would give numbers.
  bool portImpedancesComplete() const { return portImpedanceComplete_; }
  // What is wrong with a Port Impedance comment, once one is.
  const std::optional<InputProblem>& portImpedanceProblem() const { return portImpedanceProblem_; }

 private:
  // A comment keeps this many bytes; no port impedance comment is longer.
  static constexpr std::size_t kMaxCommentLength = 64 * 1024;

  std::optional<Token> nextInBlock();
  // Moves to `to` in the block, past `lineEnds` line ends, the last just
  // before `lineStart`.
  void advanceInBlock(const char* to, std::uint64_t lineEnds, const char* lineStart);
  // nextRecordInBlock() after blanks and line ends, or number by number;
  // `lineTried`: the record's own line was no plain line of as many numbers.
  std::optional<RecordInBlock> recordAfterBlanks(std::span<double> values, std::size_t firstRead, std::size_t endRead,
                                                 bool oneLine, bool checkedBefore, bool lineTried);
  // Takes the record's line, which ends at `lineEnd`, and its line end when
  // a word follows that.
  void takeRecordLine(RecordInBlock& record, const char* lineEnd, std::uint64_t lineEnds, const char* lineStart);
  // A record that is the whole of the line at `line`, whose end lies in
  // the block before `end`, read as nextRecordInBlock does, its numbers
  // from `firstRead` up to `endRead` (of `valueCount`) into `read` on;
  // where the line ends, or nullptr when it is no plain line of as many
  // numbers.
  const char* recordOnLine(const char* line, const char* end, std::size_t valueCount, std::size_t firstRead,
                           std::size_t endRead, double* read, bool checkedBefore, double& frequency);
  void notePortImpedanceComment(SourcePosition position);
  int peek();
  void take();
  int refill();
  // Takes a CR; true when no LF follows it, so that it ends the line.
  bool takeLoneCarriageReturn();
  void appendToText(int character, std::size_t& length);

  ByteSource& source_;
  std::vector<char> block_;
  LineOfNumbers numbers_;
  std::size_t position_ = 0;
  std::size_t limit_ = 0;
  bool exhausted_ = false;
  bool failed_ = false;
  SourcePosition here_;
  std::vector<char> text_;
  std::vector<char> comment_;
  std::size_t expectedPortImpedanceValues_ = 0;
  std::vector<double> portImpedanceValues_;
  bool portImpedanceOpen_ = false;
  bool portImpedanceComplete_ = false;
  std::optional<InputProblem> portImpedanceProblem_;
};

}  // namespace zchart::touchstone

#endif
