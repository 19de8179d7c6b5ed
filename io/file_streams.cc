#include "io/file_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zchart {

std::optional<FileSource> FileSource::open(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return std::nullopt;
  }
  return FileSource(descriptor);
}

FileSource::FileSource(FileSource&& other) noexcept
    : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

FileSource::~FileSource() { close(); }

std::optional<std::size_t> FileSource::readSome(std::span<char> buffer) {
  if (descriptor_ < 0) return std::nullopt;
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::nullopt;
  }
}

void FileSource::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

std::optional<FileSink> FileSink::create(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  return FileSink(descriptor, true);
}

FileSink FileSink::standardOutput() { return FileSink(STDOUT_FILENO, false); }

FileSink::FileSink(FileSink&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_) {
  other.descriptor_ = -1;
}

FileSink::~FileSink() { close(); }

bool FileSink::writeAll(std::span<const char> bytes) {
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

bool FileSink::close() {
  if (descriptor_ < 0) return false;
  // A failed close may still have released the descriptor: never retry it.
  const bool closed = !owned_ || ::close(descriptor_) == 0;
  descriptor_ = -1;
  return closed;
}

bool FileSink::isTerminal() const { return descriptor_ >= 0 && ::isatty(descriptor_) == 1; }

}  // namespace zchart
