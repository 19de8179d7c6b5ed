#ifndef ZCHART_INPUT_USUAL_RECORD_LINES_H
#define ZCHART_INPUT_USUAL_RECORD_LINES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/point_record.h"
#include "input/short_record.h"

namespace zchart {

// The usual record line is two plain decimals of at most eight bytes after
// an optional minus, a blank after each, a pen of one digit and a line end
// ("\n" or "\r\n"). On the AVX2 path such a line is read whole from its
// 32 bytes, both reals at once (usual_record_lines_avx2.h).

// How to read a line of one shape (where its blanks, points, signs and
// line end are) whole: how to shuffle its values' digits out of its bytes
// and divide them. Worked out once per shape and kept, as a file holds
// few shapes.
struct alignas(64) LineShape {
  std::uint64_t key;
  // Two shuffles, one of the line's first sixteen bytes and one of its
  // bytes 8 to 23, whose union puts the real's digits at the top of the low
  // eight bytes and the imaginary part's at the top of the high ones.
  alignas(16) std::array<std::uint8_t, 16> shuffleFirst;
  std::array<std::uint8_t, 16> shuffleSecond;
  std::array<float, 4> divisors;
};
static_assert(sizeof(LineShape) == 64, "a shape fills one cache line");

struct LineShapes {
  // 4,096 places for a file's few hundred shapes: with 2,048, one line in
  // 23 of a generated file found its shape only in its second place, a
  // mispredicted branch each time.
  static constexpr unsigned kEntryBits = 12;
  // What no line's key is: a line's key has no bit above its two fields.
  static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0} - 1;
  LineShapes();
  std::array<LineShape, std::size_t{1} << kEntryBits> entries;
};

// The plainer paths' reading: fills the columns as
// DataFileReader::readBufferedPointRecords does, from `taken` on, a value at
// a time (the shapes are not used). Moves `taken` past what it read and
// returns how many records.
std::size_t readShortRecordsByValues(LineShapes*, const char*& taken, const char* last, PointColumns columns);

}  // namespace zchart

#endif
