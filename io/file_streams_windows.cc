// The calls of io/file_streams.cc on Windows, through the C runtime's
// descriptors and the handles beneath them.
#include <climits>
#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "io/file_streams_platform.h"

namespace zchart::platform {

namespace {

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

// The C runtime counts in unsigned int; a larger request is served in parts.
unsigned int transferCount(std::size_t size) {
  return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

}  // namespace

int openForReading(const std::string& path) { return openFile(path.c_str(), _O_RDONLY); }

int openForWriting(const std::string& path) { return openFile(path.c_str(), _O_WRONLY | _O_CREAT); }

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
std::optional<FileIdentity> identityOfPath(const std::string& path) {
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

bool isOpenAndNotADirectory(int descriptor) {
  struct _stat64 status;
  return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFDIR;
}

bool truncateTo(int descriptor, std::uint64_t size) {
  return ::_chsize_s(descriptor, static_cast<__int64>(size)) == 0;
}

std::optional<std::uint64_t> sizeOf(int descriptor) {
  const __int64 size = ::_filelengthi64(descriptor);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

std::ptrdiff_t readBytes(int descriptor, char* bytes, std::size_t size) {
  return ::_read(descriptor, bytes, transferCount(size));
}

std::ptrdiff_t writeBytes(int descriptor, const char* bytes, std::size_t size) {
  return ::_write(descriptor, bytes, transferCount(size));
}

std::optional<std::uint64_t> currentOffset(int descriptor) {
  const __int64 offset = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

// The C runtime has no positional read either: the read pointer is moved
// there and back.
std::ptrdiff_t readBytesAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset) {
  const __int64 resume = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (resume < 0 || ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  const std::ptrdiff_t count = readBytes(descriptor, bytes, size);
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
    const std::ptrdiff_t count = writeBytes(descriptor, bytes, size);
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
bool isTerminal(int descriptor) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(descriptor), &mode) != 0;
}

// Paths name files only: the standard handles have no path that would
// open them anew and empty them.
std::optional<int> descriptorNamedBy(const std::string&) { return std::nullopt; }

std::optional<SharedPlace> sharedPlaceOf(int) { return std::nullopt; }

int reopenForWritingAt(int) { return -1; }

}  // namespace zchart::platform
