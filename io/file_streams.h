#ifndef ZCHART_IO_FILE_STREAMS_H
#define ZCHART_IO_FILE_STREAMS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_streams.h"
#include "io/file_identity.h"

namespace zchart {

// The file that `path` names now, through links, without opening it for
// reading or writing (which would block on a FIFO, or create the file);
// nullopt when it names none.
std::optional<FileIdentity> identityOfPath(const std::string& path);

// Reads a file, pipe or device through its descriptor, in order.
class FileSource final : public ByteSource {
 public:
  // Opens `path` for reading; nullopt when it cannot be opened, is a
  // directory, or names a standard stream that was closed at start.
  static std::optional<FileSource> open(const std::string& path);
  // Borrows standard input, which closing leaves open. A regular file
  // there is read from where the descriptor stands without moving it, so
  // that each source made here reads the same bytes, as a file opened
  // anew would. Nullopt when standard input was closed at start, cannot
  // be read or is a directory.
  static std::optional<FileSource> standardInput();

  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  ~FileSource() override;

  std::optional<std::size_t> readSome(std::span<char> buffer) override;
  void close() override;
  std::optional<FileIdentity> identity() const;

 private:
  FileSource(int descriptor, bool owned, std::optional<std::uint64_t> offset = std::nullopt)
      : descriptor_(descriptor), owned_(owned), offset_(offset) {}
  int descriptor_;
  bool owned_;
  // Where the next read starts when the file is read at offsets.
  std::optional<std::uint64_t> offset_;
};

// Writes through a descriptor. Closing releases it unless it was borrowed
// (the standard streams stay open for the process). A borrowed descriptor
// on a regular file writes from where it stood, or at the end of a file it
// appends to: that place is offset 0 for writeAt().
class FileSink final : public ByteSink {
 public:
  // Opens `path` for writing, creating it if it is missing; an existing
  // file keeps its contents until discardContents(). A path that names
  // standard output or error (/dev/stdout, /dev/fd/2, a link to one)
  // borrows that descriptor, whose file is never emptied; one that names
  // a standard stream closed at start cannot be opened.
  static std::optional<FileSink> openForWriting(const std::string& path);
  static FileSink standardOutput();
  static FileSink standardError();

  FileSink(FileSink&& other) noexcept;
  FileSink& operator=(FileSink&&) = delete;
  ~FileSink() override;

  // Empties a regular file that the sink opened; other files hold nothing
  // to empty, or not for this sink.
  bool discardContents();
  // After a failed write, a regular file is cut back to the end of the last
  // complete line that reached it, so that it never ends inside a line. A
  // file appended to is cut only where every byte cut away is the sink's
  // own: when another writer's bytes lie after its last line end, the file
  // is left as it is.
  void keepWholeLinesOnFailure() {
    keepWholeLines_ = true;
    appendedEnd_ = appendedRunStart_ = appendedLineEnd_ = origin_;
  }

  bool writeAll(std::span<const char> bytes) override;
  // Writes over a regular file from `offset` on; writeAll goes on where it
  // was. False for pipes and devices, which have no offsets.
  bool writeAt(std::uint64_t offset, std::span<const char> bytes);
  bool close() override;
  bool isTerminal() const;
  std::optional<FileIdentity> identity() const;
  // Whether every write goes to the file's end, where another process may
  // append too: the sink's bytes then have no place known ahead.
  bool appends() const { return appends_; }

 private:
  FileSink(int descriptor, bool owned, std::uint64_t origin = 0, bool appends = false)
      : descriptor_(descriptor), owned_(owned), origin_(origin), appends_(appends) {}
  void cutToLastLineEnd();
  void noteAppended(std::size_t written, std::size_t lineEnd);

  int descriptor_;
  bool owned_;
  std::uint64_t origin_;
  bool appends_;
  bool keepWholeLines_ = false;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t lastLineEnd_ = 0;
  // Where a sink that appends and keeps whole lines stands in the file:
  // the end of its last write, the start of its bytes since another
  // writer's last came between, and its last line end.
  std::uint64_t appendedEnd_ = 0;
  std::uint64_t appendedRunStart_ = 0;
  std::uint64_t appendedLineEnd_ = 0;
};

// "-" names standard input as an input and standard output as an output.
inline constexpr std::string_view kStandardStreamName = "-";

// Opens `path` for reading, "-" as standard input.
std::optional<FileSource> openInputNamed(const std::string& path);
// Opens `path` for writing as FileSink::openForWriting does, "-" as
// standard output (unless that was closed at start).
std::optional<FileSink> openOutputNamed(const std::string& path);

}  // namespace zchart

#endif
