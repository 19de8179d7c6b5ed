// The writer's reading of its own numbers against zchart's full reading of
// their text, on the singles' limits and midpoints.
#include "touchstone/data_file_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "plot/data_file_contract.h"
#include "support/check_around.h"

namespace zchart::touchstone {
namespace {

std::string bitsOf(std::optional<float> read) {
  return read ? std::to_string(std::bit_cast<std::uint32_t>(*read)) : "none";
}

// Counts the values the writer reads otherwise than zchart does.
class AsZchartReads {
 public:
  void check(double value) {
    char text[32];
    const std::string_view written = shortestDecimal(value, text);
    const auto expected = data_file::valueAsRead(written);
    const auto read = singleAsRead(value, written);
    ++checked_;
    if (read.has_value() == expected.has_value() &&
        (!read || std::bit_cast<std::uint32_t>(*read) == std::bit_cast<std::uint32_t>(*expected))) {
      return;
    }
    if (++differences_ <= 5) {
      report_ += "\n  " + std::string(written) + ": zchart reads " + bitsOf(expected) + ", the writer " + bitsOf(read);
    }
  }
  void expectNone() const {
    EXPECT_EQ(differences_, 0) << differences_ << " of " << checked_ << " differ:" << report_;
  }

 private:
  long long checked_ = 0;
  long long differences_ = 0;
  std::string report_;
};

// The double midway between the single `bits` and the next one up.
double midpointAbove(std::uint32_t bits) {
  const double low = std::bit_cast<float>(bits);
  const double high = std::bit_cast<float>(bits + 1);
  return low + (high - low) / 2;
}

TEST(DataFileWriter, ReadsNumbersBackAsZchartDoesAtTheLimits) {
  AsZchartReads reads;
  const double limits[] = {0.0,
                           1.0,
                           50.0,
                           0x1p-126,
                           0x1p-127,
                           0x1p-149,
                           0x1p-150,
                           0x1.8p-150,
                           0x1p127,
                           0x1p128,
                           static_cast<double>(std::numeric_limits<float>::max()),
                           midpointAbove(0x7f7fffff),
                           midpointAbove(0x7effffff),
                           midpointAbove(0x00800000),
                           midpointAbove(0x007fffff),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double limit : limits) checkAround(reads, limit, 3);
  reads.expectNone();
}

// Where the text may lie on the other side of a single's midpoint than the
// value does: the midpoints themselves, and the doubles next to them.
TEST(DataFileWriter, ReadsNumbersBackAsZchartDoesAroundMidpoints) {
  AsZchartReads reads;
  std::mt19937 random(7);
  // Singles across the whole range, subnormal to the largest finite.
  std::uniform_int_distribution<std::uint32_t> single(0, 0x7f7ffffe);
  for (int i = 0; i < 100000; ++i) checkAround(reads, midpointAbove(single(random)), 2);
  // Ordinary impedances' singles, where most points are.
  std::uniform_int_distribution<std::uint32_t> ordinary(std::bit_cast<std::uint32_t>(1e-3f),
                                                        std::bit_cast<std::uint32_t>(1e6f));
  for (int i = 0; i < 100000; ++i) checkAround(reads, midpointAbove(ordinary(random)), 2);
  reads.expectNone();
}

TEST(DataFileWriter, ReadsNumbersBackAsZchartDoesOnRandomDoubles) {
  AsZchartReads reads;
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> exponent(-160.0, 140.0);
  for (int i = 0; i < 200000; ++i) {
    reads.check(std::bit_cast<double>(random()));
    reads.check(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, static_cast<int>(exponent(random))));
  }
  reads.expectNone();
}

}  // namespace
}  // namespace zchart::touchstone
