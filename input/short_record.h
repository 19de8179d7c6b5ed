#ifndef ZCHART_INPUT_SHORT_RECORD_H
#define ZCHART_INPUT_SHORT_RECORD_H

#include <cstddef>
#include <cstdint>

#include "input/point_record.h"
#include "input/short_number.h"

namespace zchart {

// A point record read whole from the text already read in, under the
// terms of the short values: the text [first, last) is followed by a NUL
// and 32 more readable bytes; a null end means the full reading decides.
struct ShortRecord {
  const char* end;
  float realPart;
  float imaginaryPart;
  std::int16_t penNumber;
};

// Puts the record's values at place `i` of the columns.
inline void putRecord(PointColumns columns, std::size_t i, const ShortRecord& record) {
  columns.realParts[i] = record.realPart;
  columns.imaginaryParts[i] = record.imaginaryPart;
  columns.penNumbers[i] = record.penNumber;
}

// Past a "\n" or "\r\n" at `p`, which lies within the text or at its end:
// white space that the next reading would skip.
inline const char* skipLineEnd(const char* p) {
  p += (p[0] == '\r') & (p[1] == '\n');
  return p + (*p == '\n');
}

// The record after any white space at `first`, a value at a time.
inline ShortRecord scanShortRecordByValues(const char* first, const char* last) {
  constexpr ShortRecord kUndecided{nullptr, 0.0f, 0.0f, 0};
  const auto realPart = scanShortReal(skipShortWhiteSpace(first), last);
  if (!realPart.end) return kUndecided;
  const auto imaginaryPart = scanShortReal(skipShortWhiteSpace(realPart.end), last);
  if (!imaginaryPart.end) return kUndecided;
  const auto penNumber = scanShortInteger(skipShortWhiteSpace(imaginaryPart.end), last);
  if (!penNumber.end) return kUndecided;
  return {penNumber.end, realPart.value, imaginaryPart.value, penNumber.value};
}

}  // namespace zchart

#endif
