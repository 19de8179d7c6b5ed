// What the file streams mean, on every platform; the calls beneath them
// are each platform's own (file_streams_posix.cc, file_streams_windows.cc).
#include "io/file_streams.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "io/file_streams_platform.h"
#include "io/standard_streams.h"

namespace zchart {

namespace {


// A standard stream that was closed at start holds /dev/null only to keep
// its number: its names must not quietly lead there.
bool namesAClosedStream(const std::optional<int>& descriptor) {
  return descriptor && wasClosedAtStart(*descriptor);
}

}  // namespace

std::optional<FileIdentity> identityOfPath(const std::string& path) { return platform::identityOfPath(path); }

std::optional<FileSource> FileSource::open(const std::string& path) {
  if (namesAClosedStream(platform::descriptorNamedBy(path))) return std::nullopt;
  const int descriptor = platform::openForReading(path);
  if (descriptor < 0) return std::nullopt;
  if (!platform::isOpenAndNotADirectory(descriptor)) {
    platform::closeDescriptor(descriptor);
    return std::nullopt;
  }
  return FileSource(descriptor, true);
}

std::optional<FileSource> FileSource::standardInput() {
  if (wasClosedAtStart(platform::kStandardInput) || !platform::prepareForReading(platform::kStandardInput) ||
      !platform::isOpenAndNotADirectory(platform::kStandardInput)) {
    return std::nullopt;
  }
  if (!platform::isRegularFile(platform::kStandardInput)) return FileSource(platform::kStandardInput, false);
  // Read at offsets, a second reading finds the same bytes, and whatever
  // else shares the descriptor finds its position where it was.
  const auto offset = platform::currentOffset(platform::kStandardInput);
  if (!offset) return std::nullopt;
  return FileSource(platform::kStandardInput, false, offset);
}

FileSource::FileSource(FileSource&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_), offset_(other.offset_) {
  other.descriptor_ = -1;
}

FileSource::~FileSource() { close(); }

std::optional<std::size_t> FileSource::readSome(std::span<char> buffer) {
  if (descriptor_ < 0) return std::nullopt;
  for (;;) {
    const auto count = offset_ ? platform::readBytesAt(descriptor_, buffer.data(), buffer.size(), *offset_)
                               : platform::readBytes(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) {
      if (offset_) *offset_ += static_cast<std::uint64_t>(count);
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) return std::nullopt;
  }
}

void FileSource::close() {
  if (descriptor_ >= 0 && owned_) platform::closeDescriptor(descriptor_);
  descriptor_ = -1;
}

std::optional<FileIdentity> FileSource::identity() const { return platform::identityOf(descriptor_); }

std::optional<FileSink> FileSink::openForWriting(const std::string& path) {
  const auto named = platform::descriptorNamedBy(path);
  if (namesAClosedStream(named)) return std::nullopt;
  // Opened anew, the file would be emptied under whatever else writes it
  // through the shell's redirection, and an appended file overwritten.
  if (named == platform::kStandardOutput || named == platform::kStandardError) {
    const auto place = platform::sharedPlaceOf(*named);
    if (!place) return std::nullopt;
    return FileSink(*named, false, place->origin, place->appends);
  }
  const int descriptor = platform::openForWriting(path);
  if (descriptor < 0) return std::nullopt;
  return FileSink(descriptor, true);
}

std::optional<FileSource> openInputNamed(const std::string& path) {
  return path == kStandardStreamName ? FileSource::standardInput() : FileSource::open(path);
}

std::optional<FileSink> openOutputNamed(const std::string& path) {
  // Standard output closed at start holds /dev/null only to keep its
  // number: what went there would be lost.
  if (path == kStandardStreamName) {
    if (wasClosedAtStart(platform::kStandardOutput)) return std::nullopt;
    return FileSink::standardOutput();
  }
  return FileSink::openForWriting(path);
}

FileSink FileSink::standardOutput() { return FileSink(platform::kStandardOutput, false); }
FileSink FileSink::standardError() { return FileSink(platform::kStandardError, false); }

FileSink::FileSink(FileSink&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      origin_(other.origin_),
      appends_(other.appends_),
      keepWholeLines_(other.keepWholeLines_),
      bytesWritten_(other.bytesWritten_),
      lastLineEnd_(other.lastLineEnd_),
      appendedEnd_(other.appendedEnd_),
      appendedRunStart_(other.appendedRunStart_),
      appendedLineEnd_(other.appendedLineEnd_) {
  other.descriptor_ = -1;
}

FileSink::~FileSink() { close(); }

bool FileSink::discardContents() {
  // An inherited descriptor's file holds what others wrote to it.
  if (!owned_ || !platform::isRegularFile(descriptor_)) return true;
  // An empty file is left alone: truncating it would gain nothing, and on
  // some file systems (ext4) a truncated file is flushed to disk when it is
  // closed, tens of milliseconds for a large plot.
  if (platform::sizeOf(descriptor_) == std::uint64_t{0}) return true;
  return platform::truncateTo(descriptor_, 0);
}

bool FileSink::writeAll(std::span<const char> bytes) {
  if (descriptor_ < 0) return false;
  while (!bytes.empty()) {
    const auto count = platform::writeBytes(descriptor_, bytes.data(), bytes.size());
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
      if (appends_) noteAppended(written, lineEnd);
    }
    bytesWritten_ += written;
    bytes = bytes.subspan(written);
  }
  return true;
}

bool FileSink::writeAt(std::uint64_t offset, std::span<const char> bytes) {
  if (!platform::isRegularFile(descriptor_)) return false;
  if (!appends_) return platform::writeBytesAt(descriptor_, bytes.data(), bytes.size(), origin_ + offset);
  const int own = platform::reopenForWritingAt(descriptor_);
  if (own < 0) return false;
  const bool written = platform::writeBytesAt(own, bytes.data(), bytes.size(), origin_ + offset);
  return platform::closeDescriptor(own) == 0 && written;
}

void FileSink::noteAppended(std::size_t written, std::size_t lineEnd) {
  // Each write lands at the file's end, wherever others left it: the
  // descriptor's offset after it says where.
  const auto end = platform::currentOffset(descriptor_);
  if (!end || *end < written) {
    // Where the bytes went is unknown: nothing may be cut.
    appendedRunStart_ = appendedLineEnd_ + 1;
    return;
  }
  const std::uint64_t start = *end - written;
  if (start != appendedEnd_) appendedRunStart_ = start;
  if (lineEnd != std::string_view::npos) appendedLineEnd_ = start + lineEnd + 1;
  appendedEnd_ = *end;
}

void FileSink::cutToLastLineEnd() {
  // Nothing more can be done for the file if this fails too.
  if (!platform::isRegularFile(descriptor_)) return;
  if (appends_) {
    // Only the sink's own bytes since its last line end, and only when no
    // other writer's follow them.
    if (appendedLineEnd_ < appendedRunStart_ || platform::sizeOf(descriptor_) != appendedEnd_) return;
    [[maybe_unused]] const bool cut = platform::truncateTo(descriptor_, appendedLineEnd_);
    return;
  }
  // The file is written without seeking from the origin on (the start of a
  // file emptied when it was opened), so the line end lies as many bytes
  // past the origin as were written before it.
  [[maybe_unused]] const bool cut = platform::truncateTo(descriptor_, origin_ + lastLineEnd_);
}

bool FileSink::close() {
  if (descriptor_ < 0) return false;
  // A failed close may still have released the descriptor: never retry it.
  const bool closed = !owned_ || platform::closeDescriptor(descriptor_) == 0;
  descriptor_ = -1;
  return closed;
}

bool FileSink::isTerminal() const { return descriptor_ >= 0 && platform::isTerminal(descriptor_); }

std::optional<FileIdentity> FileSink::identity() const { return platform::identityOf(descriptor_); }

}  // namespace zchart
