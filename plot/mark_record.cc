#include "plot/mark_record.h"

#include "plot/point_mapping_arithmetic.h"
#include "plot/screened_corner_octet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

namespace zchart {

namespace {

// A record is three pieces: "SP", the pen and ";PU"; the corner's x and
// ","; its y, ";ER2,2" and CR LF. For the pens and coordinates that nearly
// every record has, each piece is copied whole from a table, a fixed number
// of bytes whatever its length; the rest are converted.
constexpr std::int64_t kTabledPens = 10;
constexpr std::int64_t kSmallestTabledCoordinate = -256;
constexpr std::int64_t kTabledCoordinates = 512;

constexpr std::string_view kPenStart = "SP";
constexpr std::string_view kPenEnd = ";PU";
constexpr std::string_view kXEnd = ",";
constexpr std::string_view kRecordEnd = ";ER2,2\r\n";

// The text and its length share one block, copied together; the length
// byte then lies past the piece, where the next piece overwrites it.
template <std::size_t Size>
struct Piece {
  char text[Size - 1];
  std::uint8_t length;
};

template <std::size_t Size>
constexpr Piece<Size> pieceOf(std::int64_t value, std::string_view before, std::string_view after) {
  Piece<Size> piece{};
  const auto append = [&piece](char c) { piece.text[piece.length++] = c; };
  for (const char c : before) append(c);
  if (value < 0) append('-');
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::uint64_t scale = 1;
  while (magnitude / scale >= 10) scale *= 10;
  for (; scale != 0; scale /= 10) append(static_cast<char>('0' + magnitude / scale % 10));
  for (const char c : after) append(c);
  return piece;
}

template <std::size_t Size, std::size_t Count>
constexpr auto pieceTable(std::int64_t first, std::string_view before, std::string_view after) {
  std::array<Piece<Size>, Count> table{};
  for (std::size_t i = 0; i < Count; ++i) table[i] = pieceOf<Size>(first + static_cast<std::int64_t>(i), before, after);
  return table;
}

constexpr auto kPenPieces = pieceTable<8, kTabledPens>(0, kPenStart, kPenEnd);
constexpr auto kXPieces = pieceTable<8, kTabledCoordinates>(kSmallestTabledCoordinate, "", kXEnd);
constexpr auto kYPieces = pieceTable<16, kTabledCoordinates>(kSmallestTabledCoordinate, "", kRecordEnd);

template <std::size_t Size>
char* appendPiece(char* out, const Piece<Size>& piece) {
  std::memcpy(out, &piece, Size);
  return out + piece.length;
}

char* appendText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* appendInteger(char* out, std::int64_t value) { return std::to_chars(out, out + 20, value).ptr; }

// Out of line, so that the loop of table copies keeps its registers.
[[gnu::noinline]] char* appendConvertedRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  out = appendText(out, kPenStart);
  out = appendInteger(out, penNumber);
  out = appendText(out, kPenEnd);
  out = appendInteger(out, corner.x);
  out = appendText(out, kXEnd);
  out = appendInteger(out, corner.y);
  return appendText(out, kRecordEnd);
}

// Every tabled pen is one digit, so its piece has one length.
constexpr std::size_t kPenPieceLength = kPenStart.size() + 1 + kPenEnd.size();
static_assert(std::all_of(kPenPieces.begin(), kPenPieces.end(),
                          [](const Piece<8>& piece) { return piece.length == kPenPieceLength; }));

// A record in a tabled pen at tabled places of its corner: three copies.
char* appendTabledRecord(char* out, std::size_t pen, std::size_t xPlace, std::size_t yPlace) {
  std::memcpy(out, &kPenPieces[pen], sizeof(Piece<8>));
  out += kPenPieceLength;
  out = appendPiece(out, kXPieces[xPlace]);
  return appendPiece(out, kYPieces[yPlace]);
}

char* appendMarkRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  const auto pen = static_cast<std::uint64_t>(penNumber);
  // Unsigned, so that coordinates far outside the table wrap instead of
  // overflowing; the table's size is a power of two, so one test covers both.
  static_assert(std::has_single_bit(static_cast<std::uint64_t>(kTabledCoordinates)));
  const auto x = static_cast<std::uint64_t>(corner.x) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  const auto y = static_cast<std::uint64_t>(corner.y) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  if ((pen >= kTabledPens) | ((x | y) >= kTabledCoordinates)) return appendConvertedRecord(out, penNumber, corner);
  return appendTabledRecord(out, pen, x, y);
}

#if ZCHART_CARRIES_WIDE_PATHS
static_assert(detail::kLargestScreenedCorner <= -kSmallestTabledCoordinate &&
              detail::kLargestScreenedCorner < kSmallestTabledCoordinate + kTabledCoordinates);

// Maps and writes eight points at a time while eight remain. A point that
// the screen takes, in a tabled pen, is written straight from the table
// places of its lanes; any other is written through appendMarkRecord, mapped
// alone when the screen left it. Returns where it stopped: the end of the
// last eight, or the first point that cannot be mapped.
ZCHART_AVX std::size_t writeMarksEightAtOnce(char*& out, float referenceImpedance, std::span<const float> realParts,
                                            std::span<const float> imaginaryParts,
                                            std::span<const std::int16_t> penNumbers) {
  const __m256 smallest = _mm256_set1_ps(static_cast<float>(kSmallestTabledCoordinate));
  char* p = out;
  std::size_t i = 0;
  // The next eight points are mapped before these eight are written, so
  // that the mapping's long chain of divisions overlaps the writing.
  __m256 nextXs = _mm256_setzero_ps();
  __m256 nextYs = _mm256_setzero_ps();
  int nextScreened = 0;
  if (realParts.size() >= 8) {
    nextScreened = detail::screenedCornerOctet(referenceImpedance, &realParts[0], &imaginaryParts[0], nextXs, nextYs);
  }
  for (; i + 8 <= realParts.size(); i += 8) {
    const __m256 xs = nextXs;
    const __m256 ys = nextYs;
    const int screened = nextScreened;
    if (i + 16 <= realParts.size()) {
      nextScreened =
          detail::screenedCornerOctet(referenceImpedance, &realParts[i + 8], &imaginaryParts[i + 8], nextXs, nextYs);
    }
    // A pen is tabled when it is at most 9 as an unsigned value.
    const __m128i pens = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&penNumbers[i]));
    const __m128i tabled = _mm_cmpeq_epi16(_mm_min_epu16(pens, _mm_set1_epi16(kTabledPens - 1)), pens);
    const int written = screened & _mm_movemask_epi8(_mm_packs_epi16(tabled, tabled)) & 0xFF;
    // The places are exact, as the corners are integers (those of lanes the
    // screen left are not used); the stores are unaligned, as not every
    // target aligns the stack to 32 bytes.
    std::int32_t xPlaces[8];
    std::int32_t yPlaces[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xPlaces), _mm256_cvttps_epi32(_mm256_sub_ps(xs, smallest)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(yPlaces), _mm256_cvttps_epi32(_mm256_sub_ps(ys, smallest)));
    if (written == 0xFF) {
      for (std::size_t k = 0; k < 8; ++k) {
        p = appendTabledRecord(p, static_cast<std::uint16_t>(penNumbers[i + k]), static_cast<std::size_t>(xPlaces[k]),
                               static_cast<std::size_t>(yPlaces[k]));
      }
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t point = i + k;
      const MarkCorner screenedCorner{xPlaces[k] + kSmallestTabledCoordinate, yPlaces[k] + kSmallestTabledCoordinate};
      const std::optional<MarkCorner> corner =
          (screened >> k) & 1 ? screenedCorner : mapPoint(referenceImpedance, realParts[point], imaginaryParts[point]);
      if (!corner) {
        out = p;
        return point;
      }
      p = appendMarkRecord(p, penNumbers[point], *corner);
    }
  }
  out = p;
  return i;
}
#endif

// Maps and writes the points of a batch into the room reserved for it.
std::size_t writeMarksInPlace(char*& out, float referenceImpedance, std::span<const float> realParts,
                              std::span<const float> imaginaryParts, std::span<const std::int16_t> penNumbers) {
  std::size_t i = 0;
#if ZCHART_CARRIES_WIDE_PATHS
  if (instructionLevel() >= InstructionLevel::Avx) {
    i = writeMarksEightAtOnce(out, referenceImpedance, realParts, imaginaryParts, penNumbers);
    if (i < realParts.size() - realParts.size() % 8) return i;
  }
#endif
  // The rest through the batch mapping, a part at a time.
  constexpr std::size_t kPart = 64;
  std::array<MarkCorner, kPart> corners;
  while (i < realParts.size()) {
    const std::size_t size = std::min(kPart, realParts.size() - i);
    const std::size_t mapped =
        mapPoints(referenceImpedance, realParts.subspan(i, size), imaginaryParts.subspan(i, size), corners);
    for (std::size_t k = 0; k < mapped; ++k) out = appendMarkRecord(out, penNumbers[i + k], corners[k]);
    i += mapped;
    if (mapped < size) break;
  }
  return i;
}

}  // namespace

void writeMarkRecords(BufferedOutput& plotFile, std::span<const std::int16_t> penNumbers,
                      std::span<const MarkCorner> corners) {
  // Room for as many records at once as the buffer holds, so that each
  // record is plain copies.
  const std::size_t recordsAtOnce = std::max<std::size_t>(1, plotFile.capacity() / kLongestMarkRecord);
  for (std::size_t first = 0; first < corners.size();) {
    const std::size_t last = std::min(corners.size(), first + recordsAtOnce);
    char* out = plotFile.reserve(kLongestMarkRecord * (last - first));
    for (std::size_t i = first; i < last; ++i) out = appendMarkRecord(out, penNumbers[i], corners[i]);
    plotFile.commit(out);
    first = last;
  }
}

std::size_t writeMarks(BufferedOutput& plotFile, float referenceImpedance, std::span<const float> realParts,
                       std::span<const float> imaginaryParts, std::span<const std::int16_t> penNumbers) {
  const std::size_t recordsAtOnce = std::max<std::size_t>(1, plotFile.capacity() / kLongestMarkRecord);
  std::size_t written = 0;
  while (written < realParts.size()) {
    const std::size_t size = std::min(recordsAtOnce, realParts.size() - written);
    char* out = plotFile.reserve(kLongestMarkRecord * size);
    const std::size_t mapped =
        writeMarksInPlace(out, referenceImpedance, realParts.subspan(written, size),
                          imaginaryParts.subspan(written, size), penNumbers.subspan(written, size));
    plotFile.commit(out);
    written += mapped;
    if (mapped < size) break;
  }
  return written;
}

}  // namespace zchart
