#include "io/file_streams.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zchart {

namespace {

int openRetrying(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

std::optional<FileIdentity> identityOf(int descriptor) {
  struct stat status;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return std::nullopt;
  const auto kind = S_ISREG(status.st_mode)    ? FileIdentity::Kind::RegularFile
                    : S_ISFIFO(status.st_mode) ? FileIdentity::Kind::Pipe
                                               : FileIdentity::Kind::Other;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino), kind};
}

bool isRegularFile(int descriptor) {
  const auto identity = identityOf(descriptor);
  return identity && identity->kind == FileIdentity::Kind::RegularFile;
}

}  // namespace

std::optional<FileSource> FileSource::open(const std::string& path) {
  const int descriptor = openRetrying(path.c_str(), O_RDONLY);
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

std::optional<FileIdentity> FileSource::identity() const { return identityOf(descriptor_); }

std::optional<FileSink> FileSink::openForWriting(const std::string& path) {
  const int descriptor = openRetrying(path.c_str(), O_WRONLY | O_CREAT);
  if (descriptor < 0) return std::nullopt;
  return FileSink(descriptor, true);
}

FileSink FileSink::standardOutput() { return FileSink(STDOUT_FILENO, false); }
FileSink FileSink::standardError() { return FileSink(STDERR_FILENO, false); }

FileSink::FileSink(FileSink&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      keepWholeLines_(other.keepWholeLines_),
      bytesWritten_(other.bytesWritten_),
      lastLineEnd_(other.lastLineEnd_) {
  other.descriptor_ = -1;
}

FileSink::~FileSink() { close(); }

bool FileSink::discardContents() {
  if (!isRegularFile(descriptor_)) return true;
  return ::ftruncate(descriptor_, 0) == 0;
}

bool FileSink::writeAll(std::span<const char> bytes) {
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      if (keepWholeLines_) cutToLastLineEnd();
      return false;
    }
    const auto written = static_cast<std::size_t>(count);
    const auto lineEnd = std::string_view(bytes.data(), written).rfind('\n');
    if (lineEnd != std::string_view::npos) lastLineEnd_ = bytesWritten_ + lineEnd + 1;
    bytesWritten_ += written;
    bytes = bytes.subspan(written);
  }
  return true;
}

void FileSink::cutToLastLineEnd() {
  // The file was emptied when it was opened and is written without seeking,
  // so the count of bytes written is the offset of the line end.
  // Nothing more can be done for the file if this fails too.
  if (!isRegularFile(descriptor_)) return;
  [[maybe_unused]] const int result = ::ftruncate(descriptor_, static_cast<off_t>(lastLineEnd_));
}

bool FileSink::close() {
  if (descriptor_ < 0) return false;
  // A failed close may still have released the descriptor: never retry it.
  const bool closed = !owned_ || ::close(descriptor_) == 0;
  descriptor_ = -1;
  return closed;
}

bool FileSink::isTerminal() const { return descriptor_ >= 0 && ::isatty(descriptor_) == 1; }

std::optional<FileIdentity> FileSink::identity() const { return identityOf(descriptor_); }

}  // namespace zchart
