/*
 * Checks that BufferedOutput hands its sink the bytes in the order written, whichever call they
 * came through, and that a failure is still known at close. The tests of order build the expected
 * text alongside and compare after close, as the last bytes may wait in the buffer until then.
 */
#include "io/buffered_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "support/memory_streams.h"

namespace zchart {
namespace {

// Fails every write after the first `good` ones.
class FailingSink final : public ByteSink {
 public:
  FailingSink(std::string& bytes, int good) : bytes_(bytes), good_(good) {}
  bool writeAll(std::span<const char> bytes) override {
    // With good_ at 1 the first call passes and leaves 0, and the second fails without touching
    // bytes_.
    if (good_-- <= 0) return false;
    bytes_.append(bytes.data(), bytes.size());
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& bytes_;
  int good_;
};

TEST(BufferedOutput, KeepsOrderAcrossBlocksAndLargeTexts) {
  std::string bytes;
  MemorySink sink(bytes);
  BufferedOutput output(sink);
  std::string expected;
  const std::string large(BufferedOutput::kDefaultCapacity + 17, 'L');
  for (int i = 0; i < 5000; ++i) {
    output.write("line ");
    // From i = 2148 on the number no longer fits in 32 bits.
    output.writeInteger(-i * 1000003LL);
    expected += "line " + std::to_string(-i * 1000003LL);
    if (i % 1000 == 0) {
      output.write(large);
      expected += large;
    }
  }
  // The least value has no positive counterpart in 64 bits, so it cannot simply be negated before
  // its digits are made.
  output.writeInteger(std::numeric_limits<std::int64_t>::min());
  expected += std::to_string(std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(output.close());
  EXPECT_EQ(bytes, expected);
}

TEST(BufferedOutput, KeepsOrderAcrossBlocksForEveryWayOfWriting) {
  // A small block puts every kind of write at a block edge in turn.
  for (const std::size_t capacity : {std::size_t{20}, std::size_t{21}, std::size_t{64}}) {
    std::string bytes;
    MemorySink sink(bytes);
    BufferedOutput output(sink, capacity);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
      // Lengths run from 0 to 44, more than two whole blocks of 20 or 21.
      output.writeRepeated('.', static_cast<std::size_t>(i % 45));
      expected += std::string(static_cast<std::size_t>(i % 45), '.');
      // The longest piece is <2367781>, 9 bytes, so 12 are enough; commit gets the end of what was
      // really filled.
      char* place = output.reserve(12);
      const std::string piece = std::string(1, '<').append(std::to_string(i * 7919)).append(">");
      place = std::copy(piece.begin(), piece.end(), place);
      output.commit(place);
      expected += piece;
      output.writeInteger(-i);
      expected += std::to_string(-i);
    }
    EXPECT_TRUE(output.close());
    EXPECT_EQ(bytes, expected) << capacity;
  }
}

TEST(BufferedOutput, RemembersAFailedWriteAndWritesNothingAfterIt) {
  std::string bytes;
  FailingSink sink(bytes, 1);
  BufferedOutput output(sink);
  const std::string block(BufferedOutput::kDefaultCapacity, 'a');
  output.write(block);
  output.write("b");  // flushes the first block
  output.write(block);  // its write fails
  output.write("c");
  EXPECT_TRUE(output.failed());
  // The sink's own close succeeds, so the false comes from the write that failed earlier.
  EXPECT_FALSE(output.close());
  EXPECT_EQ(bytes, block);
}

TEST(BufferedOutput, ReportsAFailedClose) {
  std::string bytes;
  MemorySink refusing(bytes, /*refuseWrites=*/true);
  BufferedOutput output(refusing);
  EXPECT_FALSE(output.close());
}

}  // namespace
}  // namespace zchart
