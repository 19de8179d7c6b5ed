/*
 * Turns corners, or points still to be mapped, into mark records in the plot file's buffer. Both
 * public writers reserve worst-case room for a batch, advance a raw pointer through it and commit
 * where it stopped. writeMarks leaves mapping and formatting to the processor path, and
 * writeMappedMarks does that work through the path's mapPoints.
 */
#include "plot/mark_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "plot/mark_pieces.h"

namespace zchart {

namespace detail {

namespace {

char* appendText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Twenty characters hold any 64-bit value, the longest being a sign and 19 digits, so the
// conversion cannot run out of room. No null is written.
char* appendInteger(char* out, std::int64_t value) { return std::to_chars(out, out + 20, value).ptr; }

}  // namespace

// Keeps the piece order of the tabled copies, so the text has one form either way: pen 12 at (300,
// −7) gives SP12;PU300,-7;ER2,2 and CR LF.
char* appendConvertedRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  out = appendText(out, kPenStart);
  out = appendInteger(out, penNumber);
  out = appendText(out, kPenEnd);
  out = appendInteger(out, corner.x);
  out = appendText(out, kXEnd);
  out = appendInteger(out, corner.y);
  return appendText(out, kRecordEnd);
}

}  // namespace detail

std::size_t writeMappedMarks(const ProcessorPath& path, char*& out, float referenceImpedance,
                             std::span<const float> realParts, std::span<const float> imaginaryParts,
                             std::span<const std::int16_t> penNumbers) {
  // A part at a time through the path's batch mapping.
  constexpr std::size_t kPart = 64;
  std::array<MarkCorner, kPart> corners;
  std::size_t i = 0;
  while (i < realParts.size()) {
    const std::size_t size = std::min(kPart, realParts.size() - i);
    const std::size_t mapped =
        path.mapPoints(referenceImpedance, realParts.subspan(i, size), imaginaryParts.subspan(i, size), corners);
    for (std::size_t k = 0; k < mapped; ++k) out = detail::appendMarkRecord(out, penNumbers[i + k], corners[k]);
    i += mapped;
    // A short count means that point i cannot be mapped. With 100 points and point 70 failing, the
    // parts map 64 and then 6 of 36, and 70 is returned.
    if (mapped < size) break;
  }
  return i;
}

void writeMarkRecords(BufferedOutput& plotFile, std::span<const std::int16_t> penNumbers,
                      std::span<const MarkCorner> corners) {
  // Room for as many records at once as the buffer holds, so that each
  // record is plain copies.
  const std::size_t recordsAtOnce = std::max<std::size_t>(1, plotFile.capacity() / kLongestMarkRecord);
  for (std::size_t first = 0; first < corners.size();) {
    const std::size_t last = std::min(corners.size(), first + recordsAtOnce);
    char* out = plotFile.reserve(kLongestMarkRecord * (last - first));
    for (std::size_t i = first; i < last; ++i) out = detail::appendMarkRecord(out, penNumbers[i], corners[i]);
    plotFile.commit(out);
    first = last;
  }
}

std::size_t writeMarks(BufferedOutput& plotFile, const ProcessorPath& path, float referenceImpedance,
                       std::span<const float> realParts, std::span<const float> imaginaryParts,
                       std::span<const std::int16_t> penNumbers) {
  // At least one record a round: with 0, size and mapped would both be 0 and the loop would never
  // advance. A record takes at most 60 bytes, so a 4096-byte buffer gives 68.
  const std::size_t recordsAtOnce = std::max<std::size_t>(1, plotFile.capacity() / kLongestMarkRecord);
  std::size_t written = 0;
  while (written < realParts.size()) {
    const std::size_t size = std::min(recordsAtOnce, realParts.size() - written);
    char* out = plotFile.reserve(kLongestMarkRecord * size);
    const std::size_t mapped =
        path.writeMarksInPlace(path, out, referenceImpedance, realParts.subspan(written, size),
                               imaginaryParts.subspan(written, size), penNumbers.subspan(written, size));
    // Committed before the short count is tested, so the records ahead of a failing point still
    // reach the plot.
    plotFile.commit(out);
    written += mapped;
    if (mapped < size) break;
  }
  return written;
}

}  // namespace zchart
