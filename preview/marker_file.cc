#include "preview/marker_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "io/file_streams.h"
#include "io/readout_text.h"

namespace zchart::preview {

namespace {

constexpr std::string_view kFirstWords = "# zchart markers against Z0 =";
// RowParser picks words by their position in this list, so a change of order here needs the same
// change there.
constexpr std::array<std::string_view, 14> kColumns = {
    "marker", "trace", "pen", "frequency/Hz", "R/ohm", "X/ohm", "|G|",
    "angle/deg", "VSWR", "RL/dB", "Ls/H", "Cs/F", "re(G)", "im(G)"};
// The longest word a field may hold, as a data file's legend word.
constexpr std::size_t kMaxWordBytes = 79;

bool isBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Runs of blanks separate words, and blanks at either end yield no empty word. The views are valid
// as long as the line's bytes are.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A number as the file writes it: decimal, or inf and -inf.
std::optional<double> numberOf(std::string_view word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "50ohm" is refused. Infinity passes, which leaves callers
  // that need a finite value to test for it.
  if (error != std::errc() || end != word.data() + word.size() || std::isnan(value)) return std::nullopt;
  return value;
}

// "M1" to "M8".
std::optional<int> markerNumberOf(std::string_view word) {
  if (word.size() != 2 || word[0] != 'M' || word[1] < '1' || word[1] > '8') return std::nullopt;
  return word[1] - '0';
}

// Quotes a word for a message, with bytes outside printable ASCII, quotes and backslashes in hex:
// byte 0x07 shows as \x07. Past 32 bytes the word is cut and dots follow the closing quote.
std::string shown(std::string_view word) {
  std::string text;
  for (const char byte : word.substr(0, 32)) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F && byte != '"' && byte != '\\') {
      text += byte;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[value >> 4];
      text += kHex[value & 15];
    }
  }
  return "\"" + text + (word.size() > 32 ? "\"..." : "\"");
}

// Keeps a reference to the words, which must outlive it. parse returns nothing on success and a
// message on failure, when the row may be partly filled.
class RowParser {
 public:
  explicit RowParser(const std::vector<std::string_view>& words) : words_(words) {}

  std::optional<std::string> parse(MarkerRow& row) {
    // Comes first because every index below depends on this count.
    if (words_.size() != kColumns.size()) {
      return joined({"expected ", std::to_string(kColumns.size()), " columns, found ", std::to_string(words_.size())});
    }
    const auto number = markerNumberOf(words_[0]);
    if (!number) return "expected a marker M1 to M8, found " + shown(words_[0]);
    row.number = *number;
    if (words_[1].size() > kMaxWordBytes) return "expected a trace word of at most 79 bytes";
    row.trace = std::string(words_[1]);
    const auto pen = numberOf(words_[2]);
    // The range is tested before the cast to int, which infinity would make undefined. "3.0"
    // passes, "2.5" does not.
    if (!pen || *pen < 1 || *pen > 8 || *pen != std::floor(*pen)) return "expected a pen 1 to 8, found " + shown(words_[2]);
    row.pen = static_cast<int>(*pen);
    // In the order of columns 3 to 9. Infinity is allowed in all of them but the frequency, which
    // is tested after the loop.
    double* const fields[] = {&row.frequencyHz, &row.resistance, &row.reactance, &row.magnitude,
                              &row.angleDegrees, &row.vswr, &row.returnLossDb};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const auto value = numberOf(words_[3 + i]);
      if (!value) return "expected a number for " + std::string(kColumns[3 + i]) + ", found " + shown(words_[3 + i]);
      *fields[i] = *value;
    }
    if (!std::isfinite(row.frequencyHz) || row.frequencyHz < 0) {
      return "expected a frequency in Hz, found " + shown(words_[3]);
    }
    for (std::size_t column : {10u, 11u}) {
      double& value = column == 10 ? row.seriesInductance : row.seriesCapacitance;
      // Leaves the field at its default of 0, which stands for none.
      if (words_[column] == "-") continue;
      const auto parsed = numberOf(words_[column]);
      if (!parsed || !(*parsed > 0) || !std::isfinite(*parsed)) {
        return "expected a positive number or - for " + std::string(kColumns[column]) + ", found " + shown(words_[column]);
      }
      value = *parsed;
    }
    for (std::size_t column : {12u, 13u}) {
      const auto value = numberOf(words_[column]);
      if (!value || !(std::fabs(*value) <= kLargestMarkerReflection)) {
        return "expected a reflection coefficient's part within +-100 for " + std::string(kColumns[column]) +
               ", found " + shown(words_[column]);
      }
      (column == 12 ? row.reflectionReal : row.reflectionImaginary) = *value;
    }
    return std::nullopt;
  }

 private:
  const std::vector<std::string_view>& words_;
};

}  // namespace

// A file with column names but no rows is valid and gives an empty list.
std::variant<MarkerFile, MarkerFileError> parseMarkerFile(std::string_view text) {
  MarkerFile file;
  std::uint64_t lineNumber = 0;
  bool headerSeen = false;
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    // Without a line feed, end is npos and the rest of the text is the line, so an unterminated
    // last line is still read.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fail = [&](std::string message) { return MarkerFileError{lineNumber, std::move(message)}; };
    if (lineNumber == 1) {
      // The min keeps substr from throwing on a line shorter than the prefix, which is itself
      // tested only below. A first line ending in "= 50 ohm" leaves the words "50" and "ohm".
      const auto words = wordsOf(line.substr(std::min(line.size(), kFirstWords.size())));
      std::optional<double> ohms;
      if (line.starts_with(kFirstWords) && words.size() == 2 && words[1] == "ohm") ohms = numberOf(words[0]);
      if (!ohms || !(*ohms > 0) || !std::isfinite(*ohms)) {
        return fail("expected \"" + std::string(kFirstWords) + " Z0 ohm\", the first line of a marker file");
      }
      file.chartReference = *ohms;
      continue;
    }
    const auto words = wordsOf(line);
    // The test for no words comes first, since front() needs a line that is not empty. Only a '#'
    // in the very first column makes a comment.
    if (words.empty() || line.front() == '#') continue;
    if (!headerSeen) {
      // With both ends given, equal also refuses a list of another length.
      if (!std::equal(words.begin(), words.end(), kColumns.begin(), kColumns.end())) {
        return fail("expected the column names \"marker trace pen ... re(G) im(G)\"");
      }
      headerSeen = true;
      continue;
    }
    // Tested before parsing, so row 57 is refused whatever it holds, while comments and blank
    // lines may still follow row 56.
    if (file.rows.size() == kMaxMarkerRows) {
      return fail("expected at most " + std::to_string(kMaxMarkerRows) + " rows (eight markers on seven traces)");
    }
    MarkerRow row;
    if (auto problem = RowParser(words).parse(row)) return fail(std::move(*problem));
    file.rows.push_back(std::move(row));
  }
  if (lineNumber == 0) return MarkerFileError{1, "expected a marker file, found an empty file"};
  if (!headerSeen) return MarkerFileError{lineNumber, "expected the column names, found the end of the file"};
  return file;
}

std::variant<MarkerFile, MarkerFileError> readMarkerFile(const std::string& path) {
  auto source = FileSource::open(path);
  if (!source) return MarkerFileError{0, "cannot open the marker file"};
  // One byte more than allowed: a file of exactly 65536 bytes leaves it unfilled, and a larger one
  // fills it and is refused without being read further.
  std::string text(kMaxMarkerFileBytes + 1, '\0');
  std::size_t filled = 0;
  // A read may bring fewer bytes than asked for; only a count of 0 ends the file.
  while (filled < text.size()) {
    const auto got = source->readSome(std::span<char>(text.data() + filled, text.size() - filled));
    if (!got) return MarkerFileError{0, "cannot read the marker file"};
    if (*got == 0) break;
    filled += *got;
  }
  source->close();
  if (filled > kMaxMarkerFileBytes) return MarkerFileError{0, "the marker file is larger than 64 KiB"};
  text.resize(filled);
  return parseMarkerFile(text);
}

}  // namespace zchart::preview
