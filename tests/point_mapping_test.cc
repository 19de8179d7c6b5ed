/*
 * Checks the path from an impedance to its mark in the plot: the mapping to a corner, the text of
 * the record, and the refusal of points that have no corner. Table rows go through both steps and
 * are compared as whole records, while the symmetry, centre and refusal tests look at the corner
 * alone. The record tests skip the mapping and feed corners straight to the writer. The last test
 * holds the data file contract to the mapping's own answer, on chosen extremes and on random bit
 * patterns.
 */
#include "plot/mark_record.h"
#include "plot/point_mapping.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "input/point_record.h"
#include "plot/data_file_contract.h"
#include "support/case_names.h"
#include "support/memory_streams.h"
#include "support/plot_bytes.h"

namespace zchart {
namespace {

std::optional<MarkCorner> mapRecord(float referenceImpedance, PointRecord point) {
  return mapPoint(referenceImpedance, point.realPart, point.imaginaryPart);
}

std::string markFor(float referenceImpedance, PointRecord point) {
  const auto corner = mapRecord(referenceImpedance, point);
  // No record reads like this text, so a refused point fails the comparison instead of
  // dereferencing an empty optional.
  if (!corner) return "no mark";
  return plotBytes([&](BufferedOutput& out) {
    writeMarkRecords(out, std::span(&point.penNumber, 1), std::span(&*corner, 1));
  });
}

// The record serves as expected text, printed form and source of the test name; it omits the line
// ending, which the test appends.
struct MappingCase {
  float referenceImpedance;
  PointRecord point;
  const char* record;
};

// GoogleTest finds this by argument-dependent lookup and prints the record for a parameter in
// place of its raw bytes.
void PrintTo(const MappingCase& row, std::ostream* os) { *os << row.record; }

class Mapping : public testing::TestWithParam<MappingCase> {};

// Names within a suite must be unique, and the matched loads for 50 and 75 expect the same record,
// so the index is passed along with the text.
std::string mappingCaseName(const testing::TestParamInfo<MappingCase>& info) {
  return caseName(info.index, info.param.record);
}

TEST_P(Mapping, PutsTheMarkWhereTheArithmeticSays) {
  const MappingCase& row = GetParam();
  EXPECT_EQ(markFor(row.referenceImpedance, row.point), std::string(row.record) + "\r\n")
      << "Z0 " << row.referenceImpedance << ", " << row.point.realPart << " + j"
      << row.point.imaginaryPart;
}

// Each coordinate is 100 times u or v, truncated toward zero, less one. For 20 - j30 against 50, r
// = 0.4 and x = -0.6 give u = -0.2069 and v = -0.5172, so -20.69 becomes -20 and then -21, and
// -51.72 becomes -52. Negative resistances are mapped too and may fall far outside the unit
// circle: -25 gives u = -3, hence -301.
INSTANTIATE_TEST_SUITE_P(Chart, Mapping, testing::Values(
    MappingCase{50, {20, -30, 3}, "SP3;PU-21,-52;ER2,2"},
    MappingCase{50, {13.2f, 8, 4}, "SP4;PU-56,18;ER2,2"},
    MappingCase{50, {50, 0, 1}, "SP1;PU-1,-1;ER2,2"},
    MappingCase{75, {75, 0, 1}, "SP1;PU-1,-1;ER2,2"},
    MappingCase{50, {0, 0, 2}, "SP2;PU-101,-1;ER2,2"},
    MappingCase{50, {1000000, 0, 5}, "SP5;PU98,-1;ER2,2"},
    MappingCase{50, {1e30f, 0, 5}, "SP5;PU99,-1;ER2,2"},
    MappingCase{50, {0, 50, 6}, "SP6;PU-1,99;ER2,2"},
    MappingCase{50, {0, -50, 7}, "SP7;PU-1,-101;ER2,2"},
    // Fails if any other intermediate is rounded to single, or u is kept
    // in extended.
    MappingCase{50, {50, 50, 1}, "SP1;PU19,39;ER2,2"},
    MappingCase{50, {10, 20, 1}, "SP1;PU-51,49;ER2,2"},
    MappingCase{50, {25, 0, 1}, "SP1;PU-34,-1;ER2,2"},
    MappingCase{50, {100, 0, 1}, "SP1;PU32,-1;ER2,2"},
    MappingCase{50, {0, 0.5f, 1}, "SP1;PU-100,0;ER2,2"},
    MappingCase{50, {0, -0.5f, 1}, "SP1;PU-100,-2;ER2,2"},
    MappingCase{50, {-25, 0, 8}, "SP8;PU-301,-1;ER2,2"},
    MappingCase{50, {-100, 0, 1}, "SP1;PU299,-1;ER2,2"},
    MappingCase{-50, {20, -30, 3}, "SP3;PU-67,165;ER2,2"},
    MappingCase{std::numeric_limits<float>::infinity(), {20, -30, 3}, "SP3;PU-101,-1;ER2,2"},
    MappingCase{50, {50, 0, 0}, "SP0;PU-1,-1;ER2,2"},
    MappingCase{50, {50, 0, -32768}, "SP-32768;PU-1,-1;ER2,2"},
    // Near −Z0 the corner leaves 16 bits and is written whole:
    // r + 1 = 2^-9 gives u = 1 − 2^10.
    MappingCase{512, {-511, 0, 1}, "SP1;PU-102301,-1;ER2,2"}), mappingCaseName);

TEST(MarkRecords, WriteEveryNumberInPlainDecimal) {
  const std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(), -102301, -1025, -1024,
                                   1023, 1024, 32766, std::numeric_limits<std::int64_t>::max()};
  std::vector<std::int64_t> values(std::begin(extremes), std::end(extremes));
  // Running through every value from -1100 to 1100 crosses each change of sign and of digit count
  // up to four digits.
  for (std::int64_t value = -1100; value <= 1100; ++value) values.push_back(value);
  for (const std::int64_t value : values) {
    // Narrowing keeps the low 16 bits, so large values still give a valid pen: -102301 becomes
    // 28771. The expected text is built from the narrowed pen, not from the value.
    const auto pen = static_cast<std::int16_t>(value);
    const std::string expected = "SP" + std::to_string(pen) + ";PU" + std::to_string(value) + "," +
                                 std::to_string(value / -3) + ";ER2,2\r\n";
    // Dividing by -3 gives the second coordinate the opposite sign, or zero for values within 2 of
    // zero, and cannot overflow even for the smallest 64-bit value.
    const MarkCorner corner{value, value / -3};
    EXPECT_EQ(plotBytes([&](BufferedOutput& out) { writeMarkRecords(out, std::span(&pen, 1), std::span(&corner, 1)); }),
              expected);
  }
}

// A batch larger than the buffer goes out in parts, every record whole.
TEST(MarkRecords, ABatchLargerThanTheBufferComesOutWhole) {
  std::vector<std::int16_t> pens;
  std::vector<MarkCorner> corners;
  std::string expected;
  for (std::int64_t i = 0; i < 50; ++i) {
    pens.push_back(static_cast<std::int16_t>(i % 9));
    // x runs from -900 to 913, and y alternates in sign while growing to 13 digits, so record
    // lengths vary and the buffer does not fill at the same place in a record each time.
    corners.push_back({i * 37 - 900, (i % 2 == 0 ? 1 : -1) * INT64_C(123456789012) * i});
    expected += "SP" + std::to_string(i % 9) + ";PU" + std::to_string(corners.back().x) + "," +
                std::to_string(corners.back().y) + ";ER2,2\r\n";
  }
  std::string written;
  MemorySink sink(written);
  // The output is built by hand because plotBytes offers no choice of buffer size.
  BufferedOutput output(sink, 3 * kLongestMarkRecord);
  writeMarkRecords(output, pens, corners);
  ASSERT_TRUE(output.close());
  EXPECT_EQ(written, expected);
}

// Conjugate impedances have equal u and opposite v. Truncation toward zero keeps that symmetry,
// where rounding down would break it: against 50, 20 - j30 gives y = -52 and 20 + j30 gives 50,
// and adding one to each leaves -51 and 51.
TEST(Mapping, ConjugatesAreMirroredAboutTheRealAxis) {
  for (const float z0 : {1.0f, 50.0f, 75.0f, 300.0f}) {
    for (const float r : {0.0f, 3.3f, 20.0f, 49.9f, 120.0f, 1e4f}) {
      for (const float x : {0.01f, 0.7f, 30.0f, 50.0f, 333.3f, 1e5f}) {
        const auto upper = mapRecord(z0, {r, x, 1});
        const auto lower = mapRecord(z0, {r, -x, 1});
        ASSERT_TRUE(upper && lower);
        EXPECT_EQ(upper->x, lower->x);
        // Corners are one unit below the centres, which are mirrored.
        EXPECT_EQ(upper->y + 1, -(lower->y + 1)) << z0 << " " << r << " " << x;
      }
    }
  }
}

// A part equal to Z0 divides to exactly 1, so u and v are both zero and only the offset of one
// unit remains, even for a negative Z0.
TEST(Mapping, MatchedLoadMarksTheCentreForAnyReferenceImpedance) {
  for (const float z0 : {1e-30f, 0.1f, 1.0f, 13.2f, 50.0f, 75.0f, 600.0f, 3e38f, -50.0f}) {
    EXPECT_EQ(mapRecord(z0, {z0, 0, 1}), (MarkCorner{-1, -1})) << z0;
  }
}

// Each row fails at a different place in the arithmetic. With r = -1, v comes to 2/x: 1e-39 gives
// 2e39, beyond single, while 1e-18 gives 2e18, which fits until multiplied by 100. An infinite Z0
// is refused here only with an infinite part; with finite parts the quotients are zero and the
// table above expects a mark.
TEST(Mapping, RefusesPointsWhoseArithmeticCannotComplete) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* why;
    float referenceImpedance;
    PointRecord point;
  } rows[] = {
      {"zero Z0", 0.0f, {20, -30, 1}},
      {"negative zero Z0", -0.0f, {0, 0, 1}},
      {"quotient beyond single", 1e-10f, {1e30f, 0, 1}},
      {"the impedance -Z0", 50.0f, {-50, 0, 1}},
      {"v overflows single", 1.0f, {-1, 1e-39f, 1}},
      {"100 v beyond 2^63", 1.0f, {-1, 1e-18f, 1}},
      {"infinite real part", 50.0f, {kInf, 0, 1}},
      {"infinite imaginary part", 50.0f, {0, -kInf, 1}},
      {"NaN part", 50.0f, {kNan, 0, 1}},
      {"NaN Z0", kNan, {50, 0, 1}},
      {"infinite Z0 and part", kInf, {kInf, 0, 1}},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(mapRecord(row.referenceImpedance, row.point)) << row.why;
  }
}

// Writers of data files ask the contract rather than map every point: its
// answer must be the mapping's, for every reference, sign and size.
TEST(DataFileContract, HasAReflectionCoefficientExactlyWhereTheMappingPlacesAMark) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  const float references[] = {50.0f, 1e-30f, -50.0f, 0.0f, -0.0f, kInf, -kInf, 3e38f,
                              std::numeric_limits<float>::quiet_NaN()};
  // The values beside -50 lie just either side of the impedance -Z0, where the mapping has no
  // answer, and 1e-45f is the smallest subnormal.
  const float parts[] = {0.0f,   -0.0f, 1e-45f, -1e-45f, 1e-18f, 1.0f, -1.0f, 50.0f, -50.0f, -49.99999f,
                         -50.00001f, 25.0f, -25.0f, 1e30f, -1e30f, kMax, -kMax, kInf, -kInf};
  for (const float reference : references) {
    for (const float real : parts) {
      for (const float imaginary : parts) {
        EXPECT_EQ(data_file::hasReflectionCoefficient(reference, real, imaginary),
                  mapPoint(reference, real, imaginary).has_value())
            << reference << " " << real << " " << imaginary;
      }
    }
  }
  // The fixed seed repeats the same triples on every run, so a failure can be reproduced.
  std::mt19937 random(32);
  for (int i = 0; i < 200000; ++i) {
    // Reinterpreting 32 random bits reaches every kind of float, subnormals, infinities and NaNs
    // included, which a uniform distribution over a range would hardly touch.
    const auto reference = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const auto real = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const auto imaginary = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    ASSERT_EQ(data_file::hasReflectionCoefficient(reference, real, imaginary),
              mapPoint(reference, real, imaginary).has_value())
        << reference << " " << real << " " << imaginary;
  }
}

}  // namespace
}  // namespace zchart
