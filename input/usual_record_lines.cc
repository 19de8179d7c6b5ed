/*
 * Sets up an empty shape cache and reads point records value by value into columns.
 */
#include "input/usual_record_lines.h"

namespace zchart {

LineShapes::LineShapes() {
  for (LineShape& shape : entries) shape.key = kEmptyKey;
}

std::size_t readShortRecordsByValues(LineShapes*, const char*& taken, const char* last, PointColumns columns) {
  std::size_t count = 0;
  for (; count < columns.realParts.size(); ++count) {
    const ShortRecord record = scanShortRecordByValues(taken, last);
    if (!record.end) break;
    putRecord(columns, count, record);
    // Moved only after a whole record, so an undecided one stays unread.
    taken = record.end;
  }
  return count;
}

}  // namespace zchart

