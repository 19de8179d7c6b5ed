#include "plot/mark_record.h"

#include "plot/point_mapping_arithmetic.h"
#include "plot/screened_corner_quad.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

namespace zchart {

#if ZCHART_MAPS_FOUR_AT_ONCE
bool detail::mapsFourAtOnce() {
  static const bool supported = __builtin_cpu_supports("avx");
  return supported;
}
#endif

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

char* appendMarkRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  const auto pen = static_cast<std::uint64_t>(penNumber);
  // Unsigned, so that coordinates far outside the table wrap instead of
  // overflowing; the table's size is a power of two, so one test covers both.
  static_assert(std::has_single_bit(static_cast<std::uint64_t>(kTabledCoordinates)));
  const auto x = static_cast<std::uint64_t>(corner.x) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  const auto y = static_cast<std::uint64_t>(corner.y) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  if ((pen >= kTabledPens) | ((x | y) >= kTabledCoordinates)) return appendConvertedRecord(out, penNumber, corner);
  out = appendPiece(out, kPenPieces[pen]);
  out = appendPiece(out, kXPieces[x]);
  return appendPiece(out, kYPieces[y]);
}

#if ZCHART_MAPS_FOUR_AT_ONCE
static_assert(detail::kLargestScreenedCorner <= -kSmallestTabledCoordinate &&
              detail::kLargestScreenedCorner < kSmallestTabledCoordinate + kTabledCoordinates);

// Maps and writes four points at a time while four remain, writing each
// screened four in tabled pens straight from the lanes of their corners,
// which the tables hold; returns where it stopped: the end of the last
// four, or the first point that cannot be mapped.
ZCHART_AVX std::size_t writeMarksFourAtOnce(char*& out, float referenceImpedance, std::span<const float> realParts,
                                           std::span<const float> imaginaryParts,
                                           std::span<const std::int16_t> penNumbers) {
  char* p = out;
  std::size_t i = 0;
  for (; i + 4 <= realParts.size(); i += 4) {
    // The four pens are tabled when each is at most 9 as an unsigned value.
    const __m128i pens = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&penNumbers[i]));
    const __m128i tabled = _mm_cmpeq_epi16(_mm_min_epu16(pens, _mm_set1_epi16(kTabledPens - 1)), pens);
    __m128i xs;
    __m128i ys;
    if ((_mm_movemask_epi8(tabled) & 0xFF) == 0xFF &&
        detail::screenedCornerQuad(referenceImpedance, &realParts[i], &imaginaryParts[i], xs, ys)) {
      const __m128i smallest = _mm_set1_epi32(kSmallestTabledCoordinate);
      alignas(16) std::int32_t xPlaces[4];
      alignas(16) std::int32_t yPlaces[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(xPlaces), _mm_sub_epi32(xs, smallest));
      _mm_store_si128(reinterpret_cast<__m128i*>(yPlaces), _mm_sub_epi32(ys, smallest));
      for (std::size_t k = 0; k < 4; ++k) {
        p = appendPiece(p, kPenPieces[static_cast<std::uint16_t>(penNumbers[i + k])]);
        p = appendPiece(p, kXPieces[static_cast<std::size_t>(xPlaces[k])]);
        p = appendPiece(p, kYPieces[static_cast<std::size_t>(yPlaces[k])]);
      }
      continue;
    }
    // At least one of the four is left to the full computation.
    for (std::size_t k = i; k < i + 4; ++k) {
      const std::optional<MarkCorner> corner = mapPoint(referenceImpedance, realParts[k], imaginaryParts[k]);
      if (!corner) {
        out = p;
        return k;
      }
      p = appendMarkRecord(p, penNumbers[k], *corner);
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
#if ZCHART_MAPS_FOUR_AT_ONCE
  if (detail::kDoubleRoundsEachOperation && detail::mapsFourAtOnce()) {
    i = writeMarksFourAtOnce(out, referenceImpedance, realParts, imaginaryParts, penNumbers);
    if (i < realParts.size() - realParts.size() % 4) return i;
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
