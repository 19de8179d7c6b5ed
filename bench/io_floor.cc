// The least any run can cost: reads the data file and writes a file of the
// plot's size in 1 MiB blocks, computing nothing.
// Run: zchart_io_floor DATAFILE OUTFILE BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 1 << 20;
char block[kBlockSize];

bool writeAll(int file, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(file, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

int fail(const char* fileName) {
  std::perror(fileName);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t remaining = 0;
  const std::string_view bytesArgument = argc == 4 ? argv[3] : "";
  const auto [end, error] =
      std::from_chars(bytesArgument.data(), bytesArgument.data() + bytesArgument.size(), remaining);
  if (argc != 4 || error != std::errc() || end != bytesArgument.data() + bytesArgument.size()) {
    std::fputs("Usage: zchart_io_floor DATAFILE OUTFILE BYTES\n", stderr);
    return 2;
  }
  const int input = open(argv[1], O_RDONLY);
  if (input < 0) return fail(argv[1]);
  const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (output < 0) return fail(argv[2]);

  // Reads and writes take turns, as they do in a streaming run.
  bool inputLeft = true;
  while (inputLeft || remaining > 0) {
    if (inputLeft) {
      const ssize_t got = read(input, block, kBlockSize);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(argv[1]);
      inputLeft = got > 0;
    }
    if (remaining > 0) {
      const std::size_t count = remaining < kBlockSize ? static_cast<std::size_t>(remaining) : kBlockSize;
      if (!writeAll(output, block, count)) return fail(argv[2]);
      remaining -= count;
    }
  }
  close(input);
  if (close(output) != 0) return fail(argv[2]);
  return 0;
}
