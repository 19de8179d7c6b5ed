#include "io/file_streams.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <climits>
#else
#include <unistd.h>

#include <charconv>
#include <climits>
#include <filesystem>
#endif

#include "io/standard_streams.h"

namespace zchart {

namespace {

// Where the bytes of a sink on an inherited descriptor begin in its file.
struct SharedPlace {
  std::uint64_t origin = 0;
  bool appends = false;
};

#ifdef _WIN32

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Binary, so that the plot keeps its CR LF and the reader sees every byte,
// CR and Ctrl-Z included.
int openFile(const char* path, int flags) {
  return ::_open(path, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

HANDLE handleOf(int descriptor) {
  return descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

std::optional<FileIdentity> diskFileIdentity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                      FileIdentity::Kind::RegularFile};
}

// A disk file is known by its volume and file index (the C runtime's st_ino
// is always 0). Pipes and devices have no such index: each is known by its
// handle, so that no two of them are ever taken for the same file.
std::optional<FileIdentity> identityOf(int descriptor) {
  const HANDLE handle = handleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto handleNumber = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: return diskFileIdentity(handle);
    case FILE_TYPE_PIPE:
      return FileIdentity{0, handleNumber, FileIdentity::Kind::Pipe};
    default:
      return FileIdentity{0, handleNumber, FileIdentity::Kind::Other};
  }
}

// A pipe or device named by a path is a handle of its own, equal to no
// other: only disk files have identities there.
std::optional<FileIdentity> identityOfPathNamed(const std::string& path) {
  const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = ::GetFileType(handle) == FILE_TYPE_DISK ? diskFileIdentity(handle) : std::nullopt;
  ::CloseHandle(handle);
  return identity;
}

bool isRegularFile(int descriptor) {
  const HANDLE handle = handleOf(descriptor);
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK;
}

bool truncateTo(int descriptor, std::uint64_t size) {
  return ::_chsize_s(descriptor, static_cast<__int64>(size)) == 0;
}

std::optional<std::uint64_t> sizeOf(int descriptor) {
  const __int64 size = ::_filelengthi64(descriptor);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

// The C runtime counts in unsigned int; a larger request is served in parts.
unsigned int transferCount(std::size_t size) {
  return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

int readBytes(int descriptor, char* bytes, std::size_t size) {
  return ::_read(descriptor, bytes, transferCount(size));
}

int writeBytes(int descriptor, const char* bytes, std::size_t size) {
  return ::_write(descriptor, bytes, transferCount(size));
}

std::optional<std::uint64_t> currentOffset(int descriptor) {
  const __int64 offset = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

// The C runtime has no positional read either: the read pointer is moved
// there and back.
int readBytesAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset) {
  const __int64 resume = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (resume < 0 || ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  const int count = readBytes(descriptor, bytes, size);
  if (::_lseeki64(descriptor, resume, SEEK_SET) != resume) return -1;
  return count;
}

// The C runtime has no positional write: the write pointer is moved there
// and back.
bool writeBytesAt(int descriptor, const char* bytes, std::size_t size, std::uint64_t offset) {
  const __int64 resume = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (resume < 0 || ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) return false;
  bool written = true;
  while (size > 0) {
    const int count = writeBytes(descriptor, bytes, size);
    if (count <= 0) {
      written = false;
      break;
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return ::_lseeki64(descriptor, resume, SEEK_SET) == resume && written;
}

int closeDescriptor(int descriptor) { return ::_close(descriptor); }

// Standard input starts in text mode, which would drop the CR of CR LF and
// end the input at the first Ctrl-Z; -1 when the descriptor is not open.
bool prepareForReading(int descriptor) { return ::_setmode(descriptor, _O_BINARY) != -1; }

// A console; _isatty holds for every character device, NUL included.
bool isTerminalDescriptor(int descriptor) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(descriptor), &mode) != 0;
}

// Paths name files only: the standard handles have no path that would
// open them anew and empty them.
std::optional<int> descriptorNamedBy(const std::string&) { return std::nullopt; }

std::optional<SharedPlace> sharedPlaceOf(int) { return std::nullopt; }

int reopenForWritingAt(int) { return -1; }

#else

constexpr int kStandardInput = STDIN_FILENO;
constexpr int kStandardOutput = STDOUT_FILENO;
constexpr int kStandardError = STDERR_FILENO;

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

std::optional<FileIdentity> identityOf(int descriptor) {
  struct stat status;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return std::nullopt;
  return identityOfStatus(status);
}

std::optional<FileIdentity> identityOfPathNamed(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOfStatus(status);
}

bool isRegularFile(int descriptor) {
  const auto identity = identityOf(descriptor);
  return identity && identity->kind == FileIdentity::Kind::RegularFile;
}

bool truncateTo(int descriptor, std::uint64_t size) {
  return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

std::optional<std::uint64_t> sizeOf(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

ssize_t readBytes(int descriptor, char* bytes, std::size_t size) { return ::read(descriptor, bytes, size); }

std::optional<std::uint64_t> currentOffset(int descriptor) {
  const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

ssize_t readBytesAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset) {
  return ::pread(descriptor, bytes, size, static_cast<off_t>(offset));
}

ssize_t writeBytes(int descriptor, const char* bytes, std::size_t size) {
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

bool isTerminalDescriptor(int descriptor) { return ::isatty(descriptor) == 1; }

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

#endif

// A standard stream that was closed at start holds /dev/null only to keep
// its number: its names must not quietly lead there.
bool namesAClosedStream(const std::optional<int>& descriptor) {
  return descriptor && wasClosedAtStart(*descriptor);
}

// Directories open for reading on POSIX, but hold no bytes to read.
bool isOpenAndNotADirectory(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

std::optional<FileIdentity> identityOfPath(const std::string& path) { return identityOfPathNamed(path); }

std::optional<FileSource> FileSource::open(const std::string& path) {
  if (namesAClosedStream(descriptorNamedBy(path))) return std::nullopt;
  const int descriptor = openFile(path.c_str(), O_RDONLY);
  if (descriptor < 0) return std::nullopt;
  if (!isOpenAndNotADirectory(descriptor)) {
    closeDescriptor(descriptor);
    return std::nullopt;
  }
  return FileSource(descriptor, true);
}

std::optional<FileSource> FileSource::standardInput() {
  if (wasClosedAtStart(kStandardInput) || !prepareForReading(kStandardInput) ||
      !isOpenAndNotADirectory(kStandardInput)) {
    return std::nullopt;
  }
  if (!isRegularFile(kStandardInput)) return FileSource(kStandardInput, false);
  // Read at offsets, a second reading finds the same bytes, and whatever
  // else shares the descriptor finds its position where it was.
  const auto offset = currentOffset(kStandardInput);
  if (!offset) return std::nullopt;
  return FileSource(kStandardInput, false, offset);
}

FileSource::FileSource(FileSource&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_), offset_(other.offset_) {
  other.descriptor_ = -1;
}

FileSource::~FileSource() { close(); }

std::optional<std::size_t> FileSource::readSome(std::span<char> buffer) {
  if (descriptor_ < 0) return std::nullopt;
  for (;;) {
    const auto count = offset_ ? readBytesAt(descriptor_, buffer.data(), buffer.size(), *offset_)
                               : readBytes(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) {
      if (offset_) *offset_ += static_cast<std::uint64_t>(count);
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) return std::nullopt;
  }
}

void FileSource::close() {
  if (descriptor_ >= 0 && owned_) closeDescriptor(descriptor_);
  descriptor_ = -1;
}

std::optional<FileIdentity> FileSource::identity() const { return identityOf(descriptor_); }

std::optional<FileSink> FileSink::openForWriting(const std::string& path) {
  const auto named = descriptorNamedBy(path);
  if (namesAClosedStream(named)) return std::nullopt;
  // Opened anew, the file would be emptied under whatever else writes it
  // through the shell's redirection, and an appended file overwritten.
  if (named == kStandardOutput || named == kStandardError) {
    const auto place = sharedPlaceOf(*named);
    if (!place) return std::nullopt;
    return FileSink(*named, false, place->origin, place->appends);
  }
  const int descriptor = openFile(path.c_str(), O_WRONLY | O_CREAT);
  if (descriptor < 0) return std::nullopt;
  return FileSink(descriptor, true);
}

std::optional<FileSource> openInputNamed(const std::string& path) {
  return path == kStandardStreamName ? FileSource::standardInput() : FileSource::open(path);
}

std::optional<FileSink> openOutputNamed(const std::string& path) {
  if (path == kStandardStreamName) return FileSink::standardOutput();
  return FileSink::openForWriting(path);
}

FileSink FileSink::standardOutput() { return FileSink(kStandardOutput, false); }
FileSink FileSink::standardError() { return FileSink(kStandardError, false); }

FileSink::FileSink(FileSink&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      origin_(other.origin_),
      appends_(other.appends_),
      keepWholeLines_(other.keepWholeLines_),
      bytesWritten_(other.bytesWritten_),
      lastLineEnd_(other.lastLineEnd_) {
  other.descriptor_ = -1;
}

FileSink::~FileSink() { close(); }

bool FileSink::discardContents() {
  // An inherited descriptor's file holds what others wrote to it.
  if (!owned_ || !isRegularFile(descriptor_)) return true;
  // An empty file is left alone: truncating it would gain nothing, and on
  // some file systems (ext4) a truncated file is flushed to disk when it is
  // closed, tens of milliseconds for a large plot.
  if (sizeOf(descriptor_) == std::uint64_t{0}) return true;
  return truncateTo(descriptor_, 0);
}

bool FileSink::writeAll(std::span<const char> bytes) {
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const auto count = writeBytes(descriptor_, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      if (keepWholeLines_) cutToLastLineEnd();
      return false;
    }
    const auto written = static_cast<std::size_t>(count);
    // Only a sink that cuts itself back needs its last line end: the
    // search would run through the whole of a console's line of dots.
    if (keepWholeLines_) {
      const auto lineEnd = std::string_view(bytes.data(), written).rfind('\n');
      if (lineEnd != std::string_view::npos) lastLineEnd_ = bytesWritten_ + lineEnd + 1;
    }
    bytesWritten_ += written;
    bytes = bytes.subspan(written);
  }
  return true;
}

bool FileSink::writeAt(std::uint64_t offset, std::span<const char> bytes) {
  if (!isRegularFile(descriptor_)) return false;
  if (!appends_) return writeBytesAt(descriptor_, bytes.data(), bytes.size(), origin_ + offset);
  const int own = reopenForWritingAt(descriptor_);
  if (own < 0) return false;
  const bool written = writeBytesAt(own, bytes.data(), bytes.size(), origin_ + offset);
  return closeDescriptor(own) == 0 && written;
}

void FileSink::cutToLastLineEnd() {
  // The file is written without seeking from the origin on (the start of a
  // file emptied when it was opened), so the line end lies as many bytes
  // past the origin as were written before it.
  // Nothing more can be done for the file if this fails too.
  if (!isRegularFile(descriptor_)) return;
  [[maybe_unused]] const bool cut = truncateTo(descriptor_, origin_ + lastLineEnd_);
}

bool FileSink::close() {
  if (descriptor_ < 0) return false;
  // A failed close may still have released the descriptor: never retry it.
  const bool closed = !owned_ || closeDescriptor(descriptor_) == 0;
  descriptor_ = -1;
  return closed;
}

bool FileSink::isTerminal() const { return descriptor_ >= 0 && isTerminalDescriptor(descriptor_); }

std::optional<FileIdentity> FileSink::identity() const { return identityOf(descriptor_); }

}  // namespace zchart
