#ifndef ZCHART_INPUT_DATA_FILE_FORMAT_H
#define ZCHART_INPUT_DATA_FILE_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace zchart::data_file {

// After the reference impedance: one legend entry for each pen, 1 to 8.
inline constexpr std::int16_t kLegendEntries = 8;
// Longer legend words are refused rather than cut.
inline constexpr std::size_t kMaxLegendWordLength = 79;

// Bytes that separate values: blank, tab, LF, VT, FF, CR.
constexpr bool isWhiteSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
// Where a word ends: white space, NUL, or Ctrl-Z, which ends the input.
constexpr bool endsWord(int c) { return c == '\0' || c == 0x1A || isWhiteSpace(c); }

}  // namespace zchart::data_file

#endif
