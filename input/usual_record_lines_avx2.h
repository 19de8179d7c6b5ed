#ifndef ZCHART_INPUT_USUAL_RECORD_LINES_AVX2_H
#define ZCHART_INPUT_USUAL_RECORD_LINES_AVX2_H

#include <cstddef>

#include "input/point_record.h"
#include "input/short_record.h"
#include "input/usual_record_lines.h"
#include "paths/target_attributes.h"

#if ZCHART_CARRIES_WIDE_PATHS

namespace zchart {

// The usual line at `first`, under the terms of the short values; a null
// end for any other text. The values are those scanShortRecordByValues
// gives; the end lies past the line end.
ZCHART_TARGET_AVX2 ShortRecord scanUsualRecordLine(LineShapes& shapes, const char* first);

// The AVX2 path's reading: fills the columns as
// DataFileReader::readBufferedPointRecords does, from `taken` on, usual
// lines whole and the rest a value at a time; moves `taken` past what it
// read and returns how many records.
ZCHART_TARGET_AVX2 std::size_t readUsualRecordLines(LineShapes* shapes, const char*& taken, const char* last,
                                                    PointColumns columns);

}  // namespace zchart

#endif

#endif
