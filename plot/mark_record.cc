#include "plot/mark_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace zchart {

namespace {

// Integers in this range, which holds every pen and nearly every corner,
// are copied from a table; the rest are converted.
constexpr std::int64_t kSmallestTabled = -1024;
constexpr std::int64_t kLargestTabled = 1023;

// Eight bytes are copied whatever the length, so each entry is padded.
struct IntegerText {
  char digits[8];
  std::uint8_t length;
};

constexpr IntegerText textOf(std::int64_t value) {
  IntegerText text{};
  std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
  char reversed[8]{};
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text.digits[text.length++] = '-';
  while (count > 0) text.digits[text.length++] = reversed[--count];
  return text;
}

constexpr auto kIntegerTexts = [] {
  std::array<IntegerText, kLargestTabled - kSmallestTabled + 1> table{};
  for (std::int64_t value = kSmallestTabled; value <= kLargestTabled; ++value) {
    table[static_cast<std::size_t>(value - kSmallestTabled)] = textOf(value);
  }
  return table;
}();

char* appendInteger(char* out, std::int64_t value) {
  if (value < kSmallestTabled || value > kLargestTabled) return std::to_chars(out, out + 20, value).ptr;
  const IntegerText& text = kIntegerTexts[static_cast<std::size_t>(value - kSmallestTabled)];
  std::memcpy(out, text.digits, sizeof text.digits);
  return out + text.length;
}

char* appendText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* appendMarkRecord(char* out, std::int16_t penNumber, MarkCorner corner) {
  out = appendText(out, "SP");
  out = appendInteger(out, penNumber);
  out = appendText(out, ";PU");
  out = appendInteger(out, corner.x);
  *out++ = ',';
  out = appendInteger(out, corner.y);
  return appendText(out, ";ER2,2\r\n");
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

}  // namespace zchart
