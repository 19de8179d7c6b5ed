/*
 * Overwrites bytes in place through a descriptor that one object owns at a time; -1 marks it
 * closed or moved away, after which writes fail and closing does nothing.
 */
#include "preview/file_patcher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zchart::preview {

std::optional<FilePatcher> FilePatcher::open(const std::string& path, const FileSink& sink) {
  const auto identity = sink.identity();
  // Only a regular file is opened again: a FIFO would block or give its
  // reader a second writer.
  if (!identity || identity->kind != FileIdentity::Kind::RegularFile) return std::nullopt;
  int descriptor;
  do {
    // Without O_CREAT or O_TRUNC, a missing path fails and the bytes already written stay.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  struct stat status;
  // Asks the descriptor, not the path, so a rename after the open cannot change the answer.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_dev) != identity->device ||
      static_cast<std::uint64_t>(status.st_ino) != identity->inode) {
    ::close(descriptor);
    return std::nullopt;
  }
  return FilePatcher(descriptor);
}

FilePatcher::FilePatcher(FilePatcher&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

FilePatcher::~FilePatcher() { close(); }

bool FilePatcher::writeAt(std::uint64_t offset, std::string_view bytes) {
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    // May write only part: 60 of 100 bytes at offset 0 leave 40 for offset 60.
    const ssize_t count = ::pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress without an error would otherwise loop forever.
    if (count == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

bool FilePatcher::close() {
  if (descriptor_ < 0) return true;
  const bool closed = ::close(descriptor_) == 0;
  // Dropped even after a failure, so the destructor cannot close a reused number.
  descriptor_ = -1;
  return closed;
}

}  // namespace zchart::preview
