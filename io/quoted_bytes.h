#ifndef ZCHART_IO_QUOTED_BYTES_H
#define ZCHART_IO_QUOTED_BYTES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zchart {

// Messages show at most this many bytes of an argument or of a file's text.
inline constexpr std::size_t kShownBytes = 40;

// How every message shows bytes it did not write itself (a file's text, an
// argument): in double quotes, with '"', '\' and every byte outside
// printable ASCII written as escapes (\", \\, \xHH), so that no byte can
// move the cursor or pass for the message's own. At most `shownBytes` of
// `bytes` are shown, then "..." when the text ran on: `length` is its whole
// length, which may exceed bytes.size() where the text was kept cut.
std::string quotedBytes(std::string_view bytes, std::size_t length, std::size_t shownBytes);

inline std::string quotedBytes(std::string_view bytes, std::size_t shownBytes) {
  return quotedBytes(bytes, bytes.size(), shownBytes);
}

// `bytes` as given when quoting would change nothing but add the quotes
// (no byte escaped, none cut), else quoted.
std::string shownBytes(std::string_view bytes, std::size_t shownBytes);

// A file name as given, however long, unless it holds a control byte
// (0x00 to 0x1F, 0x7F), which could drive a terminal: then quoted whole.
std::string shownFileName(std::string_view name);

}  // namespace zchart

#endif
