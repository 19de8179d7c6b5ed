#ifndef ZCHART_IO_FILE_STREAMS_PLATFORM_H
#define ZCHART_IO_FILE_STREAMS_PLATFORM_H

// The calls that io/file_streams.cc rests on, one platform's in each of
// file_streams_posix.cc and file_streams_windows.cc: descriptors as the C
// runtime numbers them, 0, 1 and 2 the standard streams.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/file_identity.h"

namespace zchart::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// -1 when the file cannot be opened. Every byte passes unchanged (CR,
// Ctrl-Z), and no child process inherits the descriptor.
int openForReading(const std::string& path);
// Created when missing, never emptied here.
int openForWriting(const std::string& path);
int closeDescriptor(int descriptor);

// The count of bytes moved, -1 on failure (errno EINTR when a signal came
// first); large requests may be served in part.
std::ptrdiff_t readBytes(int descriptor, char* bytes, std::size_t size);
std::ptrdiff_t readBytesAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset);
std::ptrdiff_t writeBytes(int descriptor, const char* bytes, std::size_t size);
// Writes all of `bytes` from `offset` on, leaving the descriptor's own
// position where it was.
bool writeBytesAt(int descriptor, const char* bytes, std::size_t size, std::uint64_t offset);

std::optional<FileIdentity> identityOf(int descriptor);
std::optional<FileIdentity> identityOfPath(const std::string& path);
bool isRegularFile(int descriptor);
// Directories open for reading on POSIX, but hold no bytes to read.
bool isOpenAndNotADirectory(int descriptor);
bool truncateTo(int descriptor, std::uint64_t size);
std::optional<std::uint64_t> sizeOf(int descriptor);
std::optional<std::uint64_t> currentOffset(int descriptor);
// Makes an inherited descriptor fit for reading every byte; false when it
// cannot be read.
bool prepareForReading(int descriptor);
bool isTerminal(int descriptor);

// The standard descriptor that `path` names, itself or through links
// (/dev/stdout, /proc/self/fd/1, a link to one); nullopt for a file.
std::optional<int> descriptorNamedBy(const std::string& path);

// Where the bytes of a sink on an inherited descriptor begin in its file.
struct SharedPlace {
  std::uint64_t origin = 0;
  bool appends = false;
};
// Nullopt when the descriptor cannot be written.
std::optional<SharedPlace> sharedPlaceOf(int descriptor);
// A descriptor of its own on the file that `descriptor` writes, for
// writing at offsets where `descriptor` only appends; -1 when the file
// cannot be reached.
int reopenForWritingAt(int descriptor);

}  // namespace zchart::platform

#endif
