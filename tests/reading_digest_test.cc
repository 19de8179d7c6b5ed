// Two readings of the same bytes give one digest however the reads cut
// them; any change of a byte, of the length or of the order gives another.
#include <gtest/gtest.h>

#include <string>

#include "io/reading_digest.h"
#include "support/memory_streams.h"

namespace zchart {
namespace {

ReadingDigest digestOf(const std::string& bytes, std::size_t chunkSize) {
  MemorySource source(bytes, chunkSize);
  DigestingSource digesting(source);
  char first[5];
  EXPECT_TRUE(digesting.readSome(first).has_value());  // a reader's own read first
  EXPECT_TRUE(digesting.readToEnd());
  return digesting.digest();
}

// Short reads go through the stripe in waiting, a byte at a time; a whole
// read through the loop over whole stripes, in AVX2 where the machine has
// it: both must give the same digest, on text and on bytes of every value.
TEST(ReadingDigest, DependsOnTheBytesAloneNotOnHowTheyWereRead) {
  std::string plot;
  for (int i = 0; i < 500; ++i) plot += "PA" + std::to_string(i) + "," + std::to_string(i * 7 % 13) + ";";
  std::string anyBytes;
  for (unsigned i = 0, state = 1; i < 1000; ++i, state = state * 1103515245u + 12345u) {
    anyBytes += static_cast<char>(state >> 24);
  }
  for (const std::string& bytes : {plot, anyBytes}) {
    const ReadingDigest whole = digestOf(bytes, bytes.size());
    EXPECT_EQ(whole.count, bytes.size());
    for (const std::size_t chunkSize : {1u, 3u, 7u, 8u, 9u, 31u, 32u, 33u, 4096u}) {
      EXPECT_EQ(digestOf(bytes, chunkSize), whole) << chunkSize;
    }
  }
  const ReadingDigest whole = digestOf(plot, plot.size());
  std::string edited = plot;
  edited[plot.size() / 2] ^= 1;
  std::string swapped = plot;
  std::swap(swapped[8], swapped[10]);
  std::string zeroAppended = plot + std::string(1, '\0');
  for (const std::string& other : {edited, swapped, zeroAppended, plot.substr(1)}) {
    EXPECT_NE(digestOf(other, 3), whole);
    EXPECT_NE(digestOf(other, 3).hash, whole.hash);
  }
}

// A byte changed at any place of a stripe, in a whole stripe or in the
// last one cut short, changes the digest: every lane counts.
TEST(ReadingDigest, DependsOnEveryByteOfAStripe) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>('a' + i % 26);
  const ReadingDigest whole = digestOf(bytes, 64);
  for (std::size_t place = 0; place < bytes.size(); ++place) {
    std::string edited = bytes;
    edited[place] ^= 0x20;
    EXPECT_NE(digestOf(edited, 64).hash, whole.hash) << place;
  }
}

}  // namespace
}  // namespace zchart
