/*
 * Turns what the scanner finds into outcomes that tell unusable text from a failed input. One
 * scanner holds the position for every read, so each starts where the last stopped, and batches
 * can alternate with single records.
 */
#include "input/data_file_reader.h"

#include "input/usual_record_lines.h"

namespace zchart {

DataFileReader::DataFileReader(ByteSource& source, const ProcessorPath& path)
    : scanner_(source), readShortRecords_(path.readShortRecords) {
  if (path.readsLinesWhole) lineShapes_ = std::make_unique<LineShapes>();
}

ReferenceImpedanceOutcome DataFileReader::readReferenceImpedance() {
  using Kind = ReferenceImpedanceOutcome::Kind;
  const auto value = scanner_.readReal();
  // A failing input can look like missing text, so failed() is tested before the value is judged.
  if (scanner_.failed()) return {Kind::ReadError, 0.0f};
  if (!value) return {Kind::NotANumber, 0.0f};
  return {Kind::Value, *value};
}

LegendEntryOutcome DataFileReader::readLegendEntry(std::int16_t entryNumber) {
  using Kind = LegendEntryOutcome::Kind;
  const auto number = scanner_.readInteger();
  if (scanner_.failed()) return {Kind::ReadError, {}};
  if (!number) return {Kind::Refused, {}};
  const std::size_t length = scanner_.readWord(word_);
  if (scanner_.failed()) return {Kind::ReadError, {}};
  // A length above 79 means the word did not fit in word_, so no view of that length may be made.
  if (*number != entryNumber || length > word_.size()) return {Kind::Refused, {}};
  return {Kind::Accepted, std::string_view(word_.data(), length)};
}

PointReadOutcome DataFileReader::readPointRecord() {
  using Kind = PointReadOutcome::Kind;
  if (!scanner_.skipWhiteSpace()) {
    return {scanner_.failed() ? Kind::ReadError : Kind::EndOfData, {}};
  }
  PointRecord record{};
  const auto realPart = scanner_.readReal();
  // After a missing value the later reads are skipped, so penNumber alone shows whether all three
  // were found.
  const auto imaginaryPart = realPart ? scanner_.readReal() : std::nullopt;
  const auto penNumber = imaginaryPart ? scanner_.readInteger() : std::nullopt;
  // A record cut short, by the end of the input, by text that is no number
  // or by a failing input, is never passed on as complete.
  if (!penNumber || scanner_.failed()) return {Kind::ReadError, record};
  record = {*realPart, *imaginaryPart, *penNumber};
  return {Kind::Point, record};
}

std::size_t DataFileReader::readBufferedPointRecords(PointColumns columns) {
  const std::string_view text = scanner_.buffered();
  const char* taken = text.data();
  const char* const last = text.data() + text.size();
  const std::size_t count = readShortRecords_(lineShapes_.get(), taken, last, columns);
  // The call has moved taken past the records it accepted, and only those bytes are given up.
  scanner_.take(static_cast<std::size_t>(taken - text.data()));
  return count;
}

}  // namespace zchart
