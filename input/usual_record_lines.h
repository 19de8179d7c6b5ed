#ifndef ZCHART_INPUT_USUAL_RECORD_LINES_H
#define ZCHART_INPUT_USUAL_RECORD_LINES_H

#include <cstddef>

#include "input/point_record.h"
#include "input/short_record.h"

// x86-64 with the GNU builtins; a build that keeps to the baseline
// instructions leaves it out, and so tests the reading a value at a time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZCHART_BASELINE_INSTRUCTIONS)
#define ZCHART_READS_USUAL_LINES 1
#else
#define ZCHART_READS_USUAL_LINES 0
#endif

namespace zchart {

#if ZCHART_READS_USUAL_LINES

// The usual record line is two plain decimals of at most eight bytes after
// an optional minus, a blank after each, a pen of one digit and a line end
// ("\n" or "\r\n"). On processors with AVX2 such a line is read whole from
// its 32 bytes, both reals at once.

// Whether this processor reads usual lines whole.
bool readsUsualLinesWhole();

// The usual line at `first`, under the terms of the short values; a null
// end for any other text. The values are those scanShortRecordByValues
// gives; the end lies past the line end.
// Only where readsUsualLinesWhole().
ShortRecord scanUsualRecordLine(const char* first);

// Fills the columns as DataFileReader::readBufferedPointRecords does, from
// `taken` on, usual lines whole and the rest a value at a time; moves
// `taken` past what it read and returns how many records. Only where
// readsUsualLinesWhole().
std::size_t readUsualRecordLines(const char*& taken, const char* last, PointColumns columns);

#endif

}  // namespace zchart

#endif
