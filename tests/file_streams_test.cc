#include "io/file_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temporary_folder.h"

namespace zchart {
namespace {

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void create(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readToEnd(FileSource& source) {
  std::string bytes;
  char block[5];  // small, so that reads end between CR and LF
  for (;;) {
    const auto count = source.readSome(block);
    if (!count || *count == 0) return bytes;
    bytes.append(block, *count);
  }
}

// No platform may translate line ends or stop at Ctrl-Z: the plot keeps its
// CR LF, and the reader sees every byte.
TEST(FileStreams, WriteAndReadEveryByteUnchanged) {
  const TemporaryFolder folder;
  const auto path = folder / "bytes.plt";
  create(path, std::string(200, 'x'));
  const std::string bytes = std::string("50\r\n1 a\n\x1a").append("2 b\r\r\n\r\x1a\x1a\n\n");

  auto sink = FileSink::openForWriting(path.string());
  ASSERT_TRUE(sink);
  ASSERT_TRUE(sink->discardContents());
  ASSERT_TRUE(sink->writeAll(bytes));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(contentsOf(path), bytes);

  auto source = FileSource::open(path.string());
  ASSERT_TRUE(source);
  EXPECT_EQ(readToEnd(*source), bytes);
}

TEST(FileStreams, WriteOverAFileWhileTheWritingGoesOnAtItsEnd) {
  const TemporaryFolder folder;
  const auto path = folder / "patched.svg";
  auto sink = FileSink::openForWriting(path.string());
  ASSERT_TRUE(sink);
  ASSERT_TRUE(sink->writeAll(std::string_view("head ????? body\n")));
  ASSERT_TRUE(sink->writeAt(5, std::string_view("12345")));
  ASSERT_TRUE(sink->writeAll(std::string_view("tail\n")));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(contentsOf(path), "head 12345 body\ntail\n");

#ifdef _WIN32
  auto device = FileSink::openForWriting("NUL");
#else
  auto device = FileSink::openForWriting("/dev/null");
#endif
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->writeAt(0, std::string_view("x")));
}

// A device is no terminal: zchart's progress goes to it in one write at
// the end, not a dot at a time. (The C runtime's _isatty is true for NUL.)
TEST(FileStreams, TheNullDeviceIsNoTerminal) {
#ifdef _WIN32
  const auto device = FileSink::openForWriting("NUL");
#else
  const auto device = FileSink::openForWriting("/dev/null");
#endif
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->isTerminal());
}

#ifdef _WIN32
int openForReading(const std::filesystem::path& path) { return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
int duplicate(int descriptor) { return ::_dup(descriptor); }
int duplicateOnto(int descriptor, int onto) { return ::_dup2(descriptor, onto); }
long long seek(int descriptor, long long offset, int origin) { return ::_lseeki64(descriptor, offset, origin); }
int closeDescriptor(int descriptor) { return ::_close(descriptor); }
#else
int openForReading(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY); }
int duplicate(int descriptor) { return ::dup(descriptor); }
int duplicateOnto(int descriptor, int onto) { return ::dup2(descriptor, onto); }
long long seek(int descriptor, long long offset, int origin) { return ::lseek(descriptor, offset, origin); }
int closeDescriptor(int descriptor) { return ::close(descriptor); }
#endif

// Standard input on a regular file, as "zchart-touchstone - < a.s1p" has it:
// every byte as the file holds it (on Windows the C runtime starts it in
// text mode, which would drop the CR of CR LF and stop at Ctrl-Z), from
// where the descriptor stands, as often as it is read, and the descriptor
// left standing there for whatever shares it.
TEST(FileStreams, StandardInputOnAFileReadsEveryByteFromWhereItStandsAndStaysThere) {
  const TemporaryFolder folder;
  const std::string skipped = "read by the shell\r\n";
  const std::string rest = "# MHz S RI R 50\r\n1 0 0\r\n\x1A" "2 0 0\r";
  create(folder / "in.s1p", skipped + rest);
  const int file = openForReading(folder / "in.s1p");
  ASSERT_GE(file, 0);
  const int saved = duplicate(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(duplicateOnto(file, 0), 0);
  closeDescriptor(file);
#ifdef _WIN32
  ASSERT_NE(::_setmode(0, _O_TEXT), -1);
#endif
  ASSERT_EQ(seek(0, static_cast<long long>(skipped.size()), SEEK_SET), static_cast<long long>(skipped.size()));

  std::string first, second;
  if (auto source = FileSource::standardInput()) first = readToEnd(*source);
  if (auto source = FileSource::standardInput()) second = readToEnd(*source);
  const long long standing = seek(0, 0, SEEK_CUR);

  duplicateOnto(saved, 0);
  closeDescriptor(saved);
  EXPECT_EQ(first, rest);
  EXPECT_EQ(second, rest);
  EXPECT_EQ(standing, static_cast<long long>(skipped.size()));
}

TEST(FileStreams, KnowAFileUnderEveryNameAndNoOtherFile) {
  const TemporaryFolder folder;
  create(folder / "data.dat", "50\n");
  create(folder / "other.dat", "50\n");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_hard_link(folder / "data.dat", folder / "link.dat");

  const auto identityOf = [](const std::filesystem::path& path) {
    auto source = FileSource::open(path.string());
    return source ? source->identity() : std::nullopt;
  };
  const auto data = identityOf(folder / "data.dat");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->kind, FileIdentity::Kind::RegularFile);
  EXPECT_EQ(identityOf(folder / "sub" / ".." / "data.dat"), data);
  EXPECT_EQ(identityOf(folder / "link.dat"), data);
  auto sink = FileSink::openForWriting((folder / "data.dat").string());
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink->identity(), data);

  const auto other = identityOf(folder / "other.dat");
  ASSERT_TRUE(other);
  EXPECT_NE(other, data);
}

}  // namespace
}  // namespace zchart
