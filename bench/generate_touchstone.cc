// Writes a seeded two-port Touchstone file for timing zchart-touchstone: one
// frequency a line, 1 MHz apart from 1 MHz up, then the eight parts of S11,
// S21, S12 and S22 in RI form, each drawn evenly from -0.7 to 0.7 and written
// with nine significant digits.
// Run: zchart_bench_generate_touchstone --frequencies 1000000 --seed 1 sweep.s2p
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/split_mix.h"

namespace {

using zchart::bench::SplitMix;

constexpr std::string_view kUsage =
    "Usage: zchart_bench_generate_touchstone [--frequencies N] [--seed S] S2PFILE\n"
    "  --frequencies N   lines of network data (default 1000000)\n"
    "  --seed S          seed of the generated values (default 1)\n";

constexpr std::string_view kHeader = "! Seeded two-port data for timing\n# GHz S RI R 50\n";
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kMaxLineLength = 16 + 8 * 14;
constexpr int kSignificantDigits = 9;
// A part is k·10^-18 for k below 7·10^17: 0.7 in exact integer steps.
constexpr std::uint64_t kPartSteps = 700'000'000'000'000'000;
constexpr int kPartDecimals = 18;

std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One part as text, from integers alone so that a seed gives the same
// file everywhere: its first nine significant digits, no trailing zeros.
char* writePart(SplitMix& random, char* out) {
  const bool negative = random.below(2) == 1;
  const std::uint64_t steps = random.below(kPartSteps);
  if (steps == 0) {
    *out++ = '0';
    return out;
  }
  char digits[kPartDecimals];
  std::uint64_t rest = steps;
  for (int i = kPartDecimals - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  int first = 0;
  while (digits[first] == '0') ++first;
  int last = std::min(first + kSignificantDigits, kPartDecimals);
  while (digits[last - 1] == '0') --last;
  if (negative) *out++ = '-';
  *out++ = '0';
  *out++ = '.';
  std::memcpy(out, digits, static_cast<std::size_t>(last));
  return out + last;
}

// The frequency in GHz of the MHz count `megahertz`, exactly.
char* writeFrequency(std::uint64_t megahertz, char* out) {
  out = std::to_chars(out, out + 20, megahertz / 1000).ptr;
  const auto thousandths = static_cast<unsigned>(megahertz % 1000);
  if (thousandths != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + thousandths / 100);
    if (thousandths % 100 != 0) *out++ = static_cast<char>('0' + thousandths / 10 % 10);
    if (thousandths % 10 != 0) *out++ = static_cast<char>('0' + thousandths % 10);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t frequencies = 1000000;
  std::uint64_t seed = 1;
  const char* fileName = nullptr;
  bool valid = true;
  for (int i = 1; i < argc && valid; ++i) {
    const std::string_view argument = argv[i];
    if ((argument == "--frequencies" || argument == "--seed") && i + 1 < argc) {
      const auto value = parseCount(argv[++i]);
      valid = value.has_value();
      (argument == "--seed" ? seed : frequencies) = value.value_or(0);
    } else if (fileName == nullptr && !argument.starts_with("-")) {
      fileName = argv[i];
    } else {
      valid = false;
    }
  }
  if (!valid || fileName == nullptr || frequencies == 0) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  std::FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) {
    std::perror(fileName);
    return 1;
  }
  std::vector<char> block(kBlockSize + kMaxLineLength);
  std::size_t used = kHeader.copy(block.data(), kHeader.size());
  bool failed = false;
  SplitMix random(seed);
  for (std::uint64_t line = 0; line < frequencies; ++line) {
    char* out = writeFrequency(line + 1, block.data() + used);
    for (int part = 0; part < 8; ++part) {
      *out++ = ' ';
      out = writePart(random, out);
    }
    *out++ = '\n';
    used = static_cast<std::size_t>(out - block.data());
    if (used >= kBlockSize) {
      failed |= std::fwrite(block.data(), 1, used, file) != used;
      used = 0;
    }
  }
  failed |= std::fwrite(block.data(), 1, used, file) != used;
  if (std::fclose(file) != 0 || failed) {
    std::perror(fileName);
    return 1;
  }
  return 0;
}
