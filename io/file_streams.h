#ifndef ZCHART_IO_FILE_STREAMS_H
#define ZCHART_IO_FILE_STREAMS_H

#include <optional>
#include <string>

#include "io/byte_streams.h"

namespace zchart {

// Reads a file, pipe or device through its descriptor; never seeks.
class FileSource final : public ByteSource {
 public:
  // Opens `path` for reading; nullopt when it cannot be opened or is a
  // directory.
  static std::optional<FileSource> open(const std::string& path);

  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  ~FileSource() override;

  std::optional<std::size_t> readSome(std::span<char> buffer) override;
  void close() override;

 private:
  explicit FileSource(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

// Writes through a descriptor. Closing releases it unless it was borrowed
// (standard output stays open for the process).
class FileSink final : public ByteSink {
 public:
  // Creates `path`, or empties it if it exists.
  static std::optional<FileSink> create(const std::string& path);
  static FileSink standardOutput();

  FileSink(FileSink&& other) noexcept;
  FileSink& operator=(FileSink&&) = delete;
  ~FileSink() override;

  bool writeAll(std::span<const char> bytes) override;
  bool close() override;
  bool isTerminal() const;

 private:
  FileSink(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  int descriptor_;
  bool owned_;
};

}  // namespace zchart

#endif
