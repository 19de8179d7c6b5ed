#ifndef ZCHART_INPUT_DATA_FILE_READER_H
#define ZCHART_INPUT_DATA_FILE_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "input/data_file_format.h"
#include "input/point_record.h"
#include "input/usual_record_lines.h"
#include "input/value_scanner.h"
#include "paths/processor_path.h"

namespace zchart {

struct ReferenceImpedanceOutcome {
  enum class Kind { Value, NotANumber, ReadError };
  Kind kind;
  float value;
};

struct LegendEntryOutcome {
  // Refused: a wrong number, no number, or a word that is too long.
  enum class Kind { Accepted, Refused, ReadError };
  Kind kind;
  // The entry's legend word while the entry is accepted; valid until the
  // next read.
  std::string_view word;
};

struct PointReadOutcome {
  enum class Kind { Point, EndOfData, ReadError };
  Kind kind;
  PointRecord record;
};

// Reads a data file in one forward pass: the reference impedance, the eight
// legend entries, then point records until the end of the input. Calls
// must come in that order.
class DataFileReader {
 public:
  static constexpr std::size_t kMaxLegendWordLength = data_file::kMaxLegendWordLength;

  // Reads batches as `path` does.
  DataFileReader(ByteSource& source, const ProcessorPath& path);

  ReferenceImpedanceOutcome readReferenceImpedance();
  // Accepts entry `entryNumber` when its number equals it (as 16-bit values)
  // and its word is at most kMaxLegendWordLength bytes.
  LegendEntryOutcome readLegendEntry(std::int16_t entryNumber);
  // A point needs all three of its values; only white space may stand
  // between the last point and the end of the input.
  PointReadOutcome readPointRecord();
  // Reads as many point records as fit in the columns while each lies whole
  // in the text already read in and is short enough for the fast reading;
  // returns how many. Each is the record readPointRecord() would give; the
  // first that is not stays for it.
  std::size_t readBufferedPointRecords(PointColumns columns);

 private:
  ValueScanner scanner_;
  std::array<char, kMaxLegendWordLength> word_;
  decltype(ProcessorPath::readShortRecords) readShortRecords_;
  // Null where the path reads a value at a time.
  std::unique_ptr<LineShapes> lineShapes_;
};

}  // namespace zchart

#endif
