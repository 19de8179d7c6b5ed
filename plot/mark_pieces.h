#ifndef ZCHART_PLOT_MARK_PIECES_H
#define ZCHART_PLOT_MARK_PIECES_H

// The pieces a mark record is copied from, shared by the paths that write
// marks (mark_record.cc, mark_writing_avx.cc).

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "plot/point_mapping.h"

namespace zchart::detail {

// A record is three pieces: "SP", the pen and ";PU"; the corner's x and
// ","; its y, ";ER2,2" and CR LF. For the pens and coordinates that nearly
// every record has, each piece is copied whole from a table, a fixed number
// of bytes whatever its length; the rest are converted.
inline constexpr std::int64_t kTabledPens = 10;
inline constexpr std::int64_t kSmallestTabledCoordinate = -256;
inline constexpr std::int64_t kTabledCoordinates = 512;

inline constexpr std::string_view kPenStart = "SP";
inline constexpr std::string_view kPenEnd = ";PU";
inline constexpr std::string_view kXEnd = ",";
inline constexpr std::string_view kRecordEnd = ";ER2,2\r\n";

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

inline constexpr auto kPenPieces = pieceTable<8, kTabledPens>(0, kPenStart, kPenEnd);
inline constexpr auto kXPieces = pieceTable<8, kTabledCoordinates>(kSmallestTabledCoordinate, "", kXEnd);
inline constexpr auto kYPieces = pieceTable<16, kTabledCoordinates>(kSmallestTabledCoordinate, "", kRecordEnd);

template <std::size_t Size>
inline char* appendPiece(char* out, const Piece<Size>& piece) {
  std::memcpy(out, &piece, Size);
  return out + piece.length;
}

// The record of a pen or corner outside the tables, converted. Out of
// line, so that the loop of table copies keeps its registers.
[[gnu::noinline]] char* appendConvertedRecord(char* out, std::int16_t penNumber, MarkCorner corner);

// Every tabled pen is one digit, so its piece has one length.
inline constexpr std::size_t kPenPieceLength = kPenStart.size() + 1 + kPenEnd.size();
static_assert(std::all_of(kPenPieces.begin(), kPenPieces.end(),
                          [](const Piece<8>& piece) { return piece.length == kPenPieceLength; }));

// A record in a tabled pen at tabled places of its corner: three copies.
inline char* appendTabledRecord(char* out, std::size_t pen, std::size_t xPlace, std::size_t yPlace) {
  std::memcpy(out, &kPenPieces[pen], sizeof(Piece<8>));
  out += kPenPieceLength;
  out = appendPiece(out, kXPieces[xPlace]);
  return appendPiece(out, kYPieces[yPlace]);
}

inline char* appendMarkRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  const auto pen = static_cast<std::uint64_t>(penNumber);
  // Unsigned, so that coordinates far outside the table wrap instead of
  // overflowing; the table's size is a power of two, so one test covers both.
  static_assert(std::has_single_bit(static_cast<std::uint64_t>(kTabledCoordinates)));
  const auto x = static_cast<std::uint64_t>(corner.x) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  const auto y = static_cast<std::uint64_t>(corner.y) - static_cast<std::uint64_t>(kSmallestTabledCoordinate);
  if ((pen >= kTabledPens) | ((x | y) >= kTabledCoordinates)) return appendConvertedRecord(out, penNumber, corner);
  return appendTabledRecord(out, pen, x, y);
}

}  // namespace zchart::detail

#endif
