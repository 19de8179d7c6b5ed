#include "io/file_streams.h"

#include <gtest/gtest.h>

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
