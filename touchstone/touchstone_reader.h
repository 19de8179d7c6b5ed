#ifndef ZCHART_TOUCHSTONE_TOUCHSTONE_READER_H
#define ZCHART_TOUCHSTONE_TOUCHSTONE_READER_H

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_streams.h"
#include "touchstone/network_description.h"
#include "touchstone/source_position.h"
#include "touchstone/token_stream.h"

namespace zchart::touchstone {

// One frequency of the network data.
struct SweepRecord {
  double frequencyHz;
  // The portCount × portCount matrix, row by row, in absolute units (ohms,
  // siemens, or plain S); valid until the next read.
  std::span<const std::complex<double>> matrix;
  // Each port's reference impedance at this frequency from the file's Port
  // Impedance comments; empty when it has none.
  std::span<const std::complex<double>> portImpedances;
};

struct RecordOutcome {
  enum class Kind { Record, End, Failure };
  Kind kind;
  SweepRecord record;
  InputProblem problem;
};

// Records read in one call: of each, its frequency and, for a reading of
// one diagonal element, that element.
struct RecordRun {
  static constexpr std::size_t kCapacity = 64;
  std::size_t count = 0;
  std::array<double, kCapacity> frequencyHz;
  std::array<std::complex<double>, kCapacity> diagonal;
};

// A keyword that the reader does not know and skipped.
struct IgnoredKeyword {
  SourcePosition position;
  std::string name;
};

// Reads a Touchstone file of version 1 or 2 in one forward pass, holding
// one frequency's matrix at a time. readHeader() comes first, then
// readRecord() until it gives End or Failure.
class TouchstoneReader {
 public:
  // Ports beyond this are refused, which bounds the memory of a record.
  static constexpr int kMaxPorts = 256;

  // `portCountFromName` is the N of a ".sNp" file name (or given by the
  // user), 0 when unknown; version 1 files need it.
  // With `portImpedanceComments`, comments "! Port Impedance re im ..."
  // after each frequency's data give its ports' reference impedances.
  TouchstoneReader(ByteSource& source, int portCountFromName, bool portImpedanceComments = true);

  std::optional<InputProblem> readHeader();
  RecordOutcome readRecord();
  // Reads records into `run`, as many readRecord() calls would, until it
  // is full: Record then, or the End or Failure that came after the
  // run's records. For a reading of the frequencies alone or of one
  // diagonal element; the records' port impedances are not given.
  RecordOutcome readRun(RecordRun& run);

  // From the next record on, the numbers of each record's matrix are only
  // checked, not read, and its `matrix` is empty: for a reading that needs
  // the frequencies alone.
  void skipMatrices() { skipMatrices_ = true; }
  // From the next record on, only the matrix's diagonal element of `port`
  // (from 0) is read, the other numbers only checked: the other elements
  // of `matrix` keep what they held. After readHeader().
  void readDiagonalOnly(std::size_t port);
  // From the next record on, the bytes are those a reading that checked
  // every number has read already, which the caller holds this reading to
  // (by a digest): a record on a line of its own converts the numbers it
  // reads and only finds the others' bounds.
  void followCheckedReading() { checkedBefore_ = true; }

  const NetworkDescription& description() const { return description_; }
  // The first keyword skipped as unknown, and how many were.
  const std::optional<IgnoredKeyword>& firstIgnoredKeyword() const { return firstIgnored_; }
  std::uint64_t ignoredKeywordCount() const { return ignoredCount_; }
  // The first option line after the first, which is skipped, and how many
  // were.
  const std::optional<SourcePosition>& firstLaterOptionLine() const { return firstLaterOptionLine_; }
  std::uint64_t laterOptionLineCount() const { return laterOptionLineCount_; }
  // The first record whose frequency is the previous one's again (read as
  // network data all the same), and how many were.
  const std::optional<SourcePosition>& firstRepeatedFrequency() const { return firstRepeatedFrequency_; }
  std::uint64_t repeatedFrequencyCount() const { return repeatedFrequencyCount_; }

 private:
  struct PendingNumber {
    double value;
    SourcePosition position;
  };

  std::optional<InputProblem> readOptionLine();
  std::optional<InputProblem> readVersion();
  // Handles one version 2 header keyword; sets `networkDataFollows` at
  // [Network Data].
  std::optional<InputProblem> readHeaderKeyword(const Token& keyword, bool& networkDataFollows);
  std::optional<InputProblem> readCount(std::string_view keyword, long long& count);
  std::optional<InputProblem> readReferences();
  std::optional<InputProblem> expectLineEnd();
  std::optional<InputProblem> skipInformation();
  void noteLaterOptionLine(SourcePosition position);
  // Fails only on a word too long to be valid.
  std::optional<InputProblem> skipLine();
  std::optional<InputProblem> finishHeader(SourcePosition position);

  std::optional<InputProblem> readNumber(std::string_view expected, double& value);
  // Reads the numbers of a record that stands on one line into
  // pairValues_, up to a whole record or the line's end; `count` says how
  // many there were.
  std::optional<InputProblem> readLineOfNumbers(std::size_t& count);
  // Whether each record stands on a line of its own: version 1 files of
  // one or two ports.
  bool recordsAreLines() const { return description_.version == 1 && description_.portCount <= 2; }
  std::size_t pairsPerRecord() const;
  // The numbers of pairs from firstRead up to endRead are read, the
  // others only checked.
  struct PairsRead {
    std::size_t firstRead;
    std::size_t endRead;
  };
  PairsRead pairsRead(std::size_t pairCount) const;
  // The record that begins here taken from the block in one pass, when it
  // lies there in the usual form; nullopt with nothing taken otherwise.
  std::optional<TokenStream::RecordInBlock> recordInBlock(std::size_t pairCount, PairsRead pairs);
  // Whether nothing after a record in the block, whose line end is taken
  // with it, needs reading before the next: no port impedances.
  bool endsPlainly(const TokenStream::RecordInBlock& inBlock) const;
  // Whether port impedances may follow a record: the file has their
  // comments, or one has begun.
  bool withPortImpedanceComments() const;
  // readRecord() once any record taken from the block is `inBlock`.
  RecordOutcome recordFrom(const std::optional<TokenStream::RecordInBlock>& inBlock, std::size_t pairCount,
                           PairsRead pairs);
  // `lineDone`: the line of `firstValue` has been read whole already.
  RecordOutcome skipNoiseData(std::optional<PendingNumber> firstValue, bool lineDone = false);
  RecordOutcome finishData(SourcePosition position);
  RecordOutcome failure(InputProblem problem);
  // Checks `count` numbers as readNumber() would, reading none.
  std::optional<InputProblem> skipNumbers(std::size_t count);
  // The next token of the data, the one looked ahead at first.
  Token nextDataToken();
  // Reads up to the next token after a record, so that the comments that
  // follow its data are read, and takes their port impedances.
  // `wordFollows`: the record's line end is taken, and a word follows it.
  std::optional<InputProblem> finishRecord(SourcePosition frequencyPosition, bool wordFollows);
  void storeValue(std::size_t pairIndex, std::complex<double> value);
  // A value of the file in absolute units.
  std::complex<double> absoluteValue(std::complex<double> value) const;

  TokenStream tokens_;
  int portCountFromName_;
  bool portImpedanceComments_;
  struct HeldToken {
    Token::Kind kind;
    SourcePosition position;
    std::string text;
    std::size_t length;
  };
  std::optional<HeldToken> held_;
  std::string heldText_;
  std::optional<bool> hasPortImpedances_;
  std::vector<std::complex<double>> portImpedances_;
  NetworkDescription description_;
  bool optionLineSeen_ = false;
  bool twoPortOrderSeen_ = false;
  bool portCountSeen_ = false;
  bool referencesSeen_ = false;
  std::optional<PendingNumber> pendingFrequency_;
  std::vector<std::complex<double>> matrix_;
  std::vector<double> pairValues_;
  std::uint64_t recordCount_ = 0;
  double previousFrequency_ = 0.0;
  bool finished_ = false;
  bool skipMatrices_ = false;
  bool checkedBefore_ = false;
  std::optional<std::size_t> onlyPair_;
  std::size_t onlyPairPort_ = 0;
  // The frequencies and diagonal elements' numbers of a run's records
  // taken from their lines.
  std::array<double, RecordRun::kCapacity> lineFrequencies_;
  std::array<double, 2 * RecordRun::kCapacity> lineNumbers_;
  std::optional<IgnoredKeyword> firstIgnored_;
  std::uint64_t ignoredCount_ = 0;
  std::optional<SourcePosition> firstLaterOptionLine_;
  std::uint64_t laterOptionLineCount_ = 0;
  std::optional<SourcePosition> firstRepeatedFrequency_;
  std::uint64_t repeatedFrequencyCount_ = 0;
};

}  // namespace zchart::touchstone

#endif
