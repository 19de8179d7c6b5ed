// Writes a seeded data file of generated impedances for timing whole runs.
// Run: zchart_bench_generate --points 5000000 --seed 1 big.dat
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/generated_number.h"
#include "bench/split_mix.h"

namespace {

using zchart::bench::NumberStyle;
using zchart::bench::SplitMix;

constexpr std::string_view kUsage =
    "Usage: zchart_bench_generate [options] DATAFILE   (DATAFILE - is standard output)\n"
    "  --points N        point records to write (default 1000000)\n"
    "  --seed S          seed of the generated values (default 1)\n"
    "  --crlf            end lines with CR LF rather than LF\n"
    "  --exponent        write reals as 1.234e2 rather than 123.4\n"
    "  --long-mantissa   give reals 25 significant digits rather than 0 to 3 decimals\n";

struct Options {
  std::uint64_t points = 1000000;
  std::uint64_t seed = 1;
  bool crlf = false;
  NumberStyle style;
  // Points into argv; stays null until a file name is seen, and "-" selects standard output.
  const char* dataFileName = nullptr;
};

// The whole text must be decimal digits: empty text, a sign, a tail as in "5x" or a value beyond
// 64 bits gives nullopt.
std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Options and the file name may come in any order, and a repeated option keeps its last value.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Without a value after it, the option falls through to the final else and is refused.
    if ((argument == "--points" || argument == "--seed") && i + 1 < argc) {
      const auto value = parseCount(argv[++i]);
      if (!value) return std::nullopt;
      (argument == "--points" ? options.points : options.seed) = *value;
    } else if (argument == "--crlf") {
      options.crlf = true;
    } else if (argument == "--exponent") {
      options.style.exponentForm = true;
    } else if (argument == "--long-mantissa") {
      options.style.longMantissa = true;
    } else if (options.dataFileName == nullptr && (argument == "-" || !argument.starts_with("-"))) {
      // Taken once; a second name also ends in the refusal below.
      options.dataFileName = argv[i];
    } else {
      return std::nullopt;
    }
  }
  if (options.dataFileName == nullptr) return std::nullopt;
  return options;
}

// Collects the file in large blocks so that writing costs little next to zchart's run.
class BlockWriter {
 public:
  // A threshold for flushing, not a cap: the line that crosses it is still completed in the block.
  static constexpr std::size_t kBlockSize = 1 << 20;
  // Two numbers take at most 80 bytes; two spaces, the pen digit and CR LF add 5, within the 8
  // allowed.
  static constexpr std::size_t kMaxLineLength = 2 * zchart::bench::kMaxNumberLength + 8;

  explicit BlockWriter(std::FILE* file) : file_(file), block_(kBlockSize + kMaxLineLength) {}

  // Room for one more line of at most kMaxLineLength bytes.
  char* reserveLine() {
    // Afterwards used_ is below kBlockSize, so a line of kMaxLineLength bytes fits in the extra
    // room allocated past it.
    if (used_ >= kBlockSize) flush();
    return block_.data() + used_;
  }
  void commit(std::size_t length) { used_ += length; }
  void flush() {
    // A short write is remembered while the run goes on, so callers need to check failed() only
    // once, after the last flush.
    failed_ |= std::fwrite(block_.data(), 1, used_, file_) != used_;
    used_ = 0;
  }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_;
  std::vector<char> block_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Writes the reference impedance, eight legend lines and then the points, the layout zchart reads.
void writeData(const Options& options, BlockWriter& writer) {
  const std::string_view lineEnd = options.crlf ? "\r\n" : "\n";
  auto writeLine = [&](std::string_view text) {
    char* line = writer.reserveLine();
    text.copy(line, text.size());
    lineEnd.copy(line + text.size(), lineEnd.size());
    writer.commit(text.size() + lineEnd.size());
  };
  writeLine("50");
  constexpr std::string_view kLegend[] = {"1 Pen1", "2 Pen2", "3 Pen3", "4 Pen4",
                                          "5 Pen5", "6 Pen6", "7 Pen7", "8 Pen8"};
  for (const std::string_view entry : kLegend) writeLine(entry);

  SplitMix random(options.seed);
  for (std::uint64_t point = 0; point < options.points; ++point) {
    char* const line = writer.reserveLine();
    char* out = line;
    // Both numbers and the pen draw from one sequence in this order; reordering them would change
    // the file a seed gives.
    out += zchart::bench::writeResistance(random, options.style, out);
    *out++ = ' ';
    out += zchart::bench::writeReactance(random, options.style, out);
    *out++ = ' ';
    *out++ = static_cast<char>('1' + random.below(8));
    lineEnd.copy(out, lineEnd.size());
    out += lineEnd.size();
    writer.commit(static_cast<std::size_t>(out - line));
  }
  // The last, partly filled block is written only here.
  writer.flush();
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const bool toStandardOutput = std::strcmp(options->dataFileName, "-") == 0;
  // Binary mode keeps a plain LF from becoming CR LF where text streams translate line ends.
  std::FILE* file = toStandardOutput ? stdout : std::fopen(options->dataFileName, "wb");
  if (file == nullptr) {
    std::perror(options->dataFileName);
    return 1;
  }
  BlockWriter writer(file);
  writeData(*options, writer);
  // Closing can reveal a write error that stdio's buffering held back, so its result counts too.
  // It runs before the failure test, so the file is closed even after a failed write.
  const bool closed = toStandardOutput ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (writer.failed() || !closed) {
    std::perror(options->dataFileName);
    return 1;
  }
  return 0;
}
