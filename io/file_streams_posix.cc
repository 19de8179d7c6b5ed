// The calls of io/file_streams.cc on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "io/file_streams_platform.h"

namespace zchart::platform {

static_assert(kStandardInput == STDIN_FILENO && kStandardOutput == STDOUT_FILENO && kStandardError == STDERR_FILENO);

namespace {

int openFile(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

FileIdentity identityOfStatus(const struct stat& status) {
  const auto kind = S_ISREG(status.st_mode)    ? FileIdentity::Kind::RegularFile
                    : S_ISFIFO(status.st_mode) ? FileIdentity::Kind::Pipe
                                               : FileIdentity::Kind::Other;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino), kind};
}

// The number of the descriptor that `name` (absolute and normal) stands
// for: /dev/stdin, /dev/stdout, /dev/stderr, or /dev/fd/N and
// /proc/self/fd/N with the names /proc has for this process.
std::optional<int> descriptorNamed(std::string_view name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string ownFolder = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(ownFolder)}) {
    if (!name.starts_with(folder)) continue;
    const std::string_view number = name.substr(folder.size());
    int descriptor;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
    if (error != std::errc() || end != number.data() + number.size() || number.starts_with('-')) {
      return std::nullopt;
    }
    return descriptor;
  }
  return std::nullopt;
}

}  // namespace

int openForReading(const std::string& path) { return openFile(path.c_str(), O_RDONLY); }

int openForWriting(const std::string& path) { return openFile(path.c_str(), O_WRONLY | O_CREAT); }

std::optional<FileIdentity> identityOf(int descriptor) {
  struct stat status;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return std::nullopt;
  return identityOfStatus(status);
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOfStatus(status);
}

bool isRegularFile(int descriptor) {
  const auto identity = identityOf(descriptor);
  return identity && identity->kind == FileIdentity::Kind::RegularFile;
}

bool isOpenAndNotADirectory(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
}

bool truncateTo(int descriptor, std::uint64_t size) {
  return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

std::optional<std::uint64_t> sizeOf(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::ptrdiff_t readBytes(int descriptor, char* bytes, std::size_t size) { return ::read(descriptor, bytes, size); }

std::optional<std::uint64_t> currentOffset(int descriptor) {
  const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

std::ptrdiff_t readBytesAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset) {
  return ::pread(descriptor, bytes, size, static_cast<off_t>(offset));
}

std::ptrdiff_t writeBytes(int descriptor, const char* bytes, std::size_t size) {
  return ::write(descriptor, bytes, size);
}

bool writeBytesAt(int descriptor, const char* bytes, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t count = ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

int closeDescriptor(int descriptor) { return ::close(descriptor); }

// An inherited descriptor may have been opened for writing only.
bool prepareForReading(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

bool isTerminal(int descriptor) { return ::isatty(descriptor) == 1; }

// The descriptor that `path` names, itself or through symbolic links (a
// link to /dev/stdout names standard output too); nullopt for a file.
std::optional<int> descriptorNamedBy(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::error_code error;
  std::filesystem::path name = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  for (int links = 0; links <= kMostLinks; ++links) {
    name = name.lexically_normal();
    if (const auto descriptor = descriptorNamed(name.native())) return descriptor;
    char target[PATH_MAX];
    const ssize_t size = ::readlink(name.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return std::nullopt;
    name = name.parent_path() / std::string(target, static_cast<std::size_t>(size));
  }
  return std::nullopt;
}

// Where the bytes written through an inherited descriptor begin: at the
// end of a regular file that it appends to, else at its offset. Nullopt
// when it cannot be written.
std::optional<SharedPlace> sharedPlaceOf(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return std::nullopt;
  if (!isRegularFile(descriptor)) return SharedPlace{};
  const bool appends = (flags & O_APPEND) != 0;
  const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
  const auto origin = appends ? sizeOf(descriptor) : std::optional<std::uint64_t>(position);
  if (!origin || (!appends && position < 0)) return std::nullopt;
  return SharedPlace{*origin, appends};
}

// A descriptor of its own on the file that `descriptor` writes, for writing
// at offsets where `descriptor` only appends (on Linux even pwrite does);
// -1 when the file cannot be reached.
int reopenForWritingAt(int descriptor) {
  const int own = openFile(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_WRONLY);
  if (own >= 0 && identityOf(own) != identityOf(descriptor)) {
    closeDescriptor(own);
    return -1;
  }
  return own;
}

}  // namespace zchart::platform
