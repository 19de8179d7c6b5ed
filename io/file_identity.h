#ifndef ZCHART_IO_FILE_IDENTITY_H
#define ZCHART_IO_FILE_IDENTITY_H

#include <cstdint>
#include <optional>
#include <span>

namespace zchart {

// Which file an open descriptor reaches, however it was named. On Windows a
// disk file is its volume serial number and file index; a pipe or device
// there has no such name and is known by its handle, so it equals only
// itself.
struct FileIdentity {
  enum class Kind { RegularFile, Pipe, Other };
  std::uint64_t device;
  std::uint64_t inode;
  Kind kind;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whether `output` is one of `inputs`, however each was named, so that
// writing it would overwrite what is read. An identity that is not known
// is no file, and matches none.
inline bool isOneOf(const std::optional<FileIdentity>& output, std::span<const std::optional<FileIdentity>> inputs) {
  if (!output) return false;
  for (const auto& input : inputs) {
    if (input == output) return true;
  }
  return false;
}

inline bool isOneOf(const std::optional<FileIdentity>& output, const std::optional<FileIdentity>& input) {
  return isOneOf(output, std::span(&input, 1));
}

}  // namespace zchart

#endif
