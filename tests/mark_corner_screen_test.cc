// The screens that decide most corners, in double arithmetic a point at a
// time and in single arithmetic eight at a time: where one takes a point it
// must give the corner of the full computation with a 64-bit significand,
// and it must leave every point whose 100 · u or 100 · v lies too near an
// integer to that computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "io/buffered_output.h"
#include "paths/processor_path.h"
#include "plot/mark_record.h"
#include "plot/point_mapping.h"
#include "plot/point_mapping_arithmetic.h"
#include "plot/screened_corner_octet.h"
#include "plot/software_extended.h"
#include "support/memory_streams.h"
#if LDBL_MANT_DIG == 64
#include "plot/native_extended.h"
#endif

namespace zchart {
namespace {

// Every path this processor runs, so that each batch operation is held to
// the point at a time on each.
std::vector<const ProcessorPath*> pathsThisProcessorRuns() {
  std::vector<const ProcessorPath*> paths;
  for (const InstructionLevel level :
       {InstructionLevel::Plain, InstructionLevel::Sse2, InstructionLevel::Avx, InstructionLevel::Avx2}) {
    if (processorPath(level).level == level) paths.push_back(&processorPath(level));
  }
  return paths;
}

std::string where(float r, float x) {
  std::ostringstream text;
  text << std::hexfloat << "r " << r << ", x " << x;
  return text.str();
}

std::optional<std::int64_t> screenedCoordinate(double part) {
  std::int64_t coordinate = 0;
  if (!detail::screenedCornerCoordinate(part, coordinate)) return std::nullopt;
  return coordinate;
}

// The margin is 100 · 2^-22, about 2.4e-5 plot units.
TEST(CornerScreen, TakesACoordinateOnlyWhenNoIntegerIsNear) {
  const struct {
    double part;
    std::optional<std::int64_t> expected;
  } rows[] = {
      {0.123, 11},
      {-0.123, -13},               // truncated toward zero: -12, less one
      {0.00999, -1},
      {-0.00999, -1},
      {0.5, std::nullopt},         // 100 u is an integer
      {0.0, -1},                   // but all near zero truncates to zero
      {-0.0, -1},
      {0x1p-30, -1},
      {-0x1p-30, -1},
      {0.5 + 0x1p-40, std::nullopt},
      {0.5 + 0x1p-24, std::nullopt},  // 6e-6 from 50: within the margin
      {0.5 - 0x1p-24, std::nullopt},
      {0.5 + 0x1p-20, 49},         // 9.5e-5 from it: beyond
      {0.5 - 0x1p-20, 48},
      {-0.5 - 0x1p-20, -51},
      {-0.5 + 0x1p-20, -50},
      {1.999, 198},
      {-2.0, std::nullopt},
  };
  for (const auto& row : rows) {
    std::ostringstream text;
    text << std::hexfloat << row.part;
    EXPECT_EQ(screenedCoordinate(row.part), row.expected) << text.str();
  }
}

struct Point {
  float r;
  float x;
};

float singlesAway(float value, int step) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
}

// Normalised impedances whose u or v lies a few singles from k/100, over
// all |u|, |v| ≤ 2 that the screens take. On the real axis u = 1 − 2/(r + 1),
// so r = 2/(1 − u) − 1, and each r's neighbours step u across the boundary;
// x a hair off the axis moves v close to zero as well. Off it, z = (1 + G)/
// (1 − G) for G = u + jv with v near k/100, and x's neighbours step v.
std::vector<Point> pointsNearBoundaries() {
  std::vector<Point> points;
  for (int k = -200; k <= 200; ++k) {
    if (k == 100) continue;  // u = 1 is no finite impedance
    const double u = k / 100.0;
    const float r = static_cast<float>(2.0 / (1.0 - u) - 1.0);
    for (int step = -40; step <= 40; ++step) {
      for (const float x : {0.0f, -0.0f, 0x1p-30f, -0x1p-12f, 0.37f}) points.push_back({singlesAway(r, step), x});
    }
  }
  for (int k = -200; k <= 200; ++k) {
    for (const double u : {-0.6137, 0.2071, 1.4142}) {
      const double v = k / 100.0;
      // z = (1 + G)/(1 − G), with d = |1 − G|².
      const double d = (1.0 - u) * (1.0 - u) + v * v;
      const float r = static_cast<float>((1.0 - u * u - v * v) / d);
      const float x = static_cast<float>(2.0 * v / d);
      for (int step = -40; step <= 40; ++step) points.push_back({r, singlesAway(x, step)});
    }
  }
  return points;
}

std::vector<Point> measuredPoints() {
  std::vector<Point> points;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> resistance(0.0f, 500.0f);
  std::uniform_real_distribution<float> reactance(-500.0f, 500.0f);
  std::uniform_real_distribution<float> anywhere(-1e4f, 1e4f);
  for (int i = 0; i < 100000; ++i) points.push_back({resistance(random) / 50.0f, reactance(random) / 50.0f});
  for (int i = 0; i < 100000; ++i) points.push_back({anywhere(random) / 50.0f, anywhere(random) / 50.0f});
  // Pure resistances among reactive loads, every third point, so that a
  // batch holds points on and off the real axis in every place.
  for (int i = 0; i < 3000; ++i) {
    points.push_back({resistance(random) / 50.0f, i % 3 == 0 ? 0.0f : reactance(random) / 50.0f});
  }
  for (const float r : {0.0f, -0.0f, 1.0f, -1.0f, FLT_MAX, -FLT_MAX, 0x1p-149f, INFINITY, NAN}) {
    for (const float x : {0.0f, -0.0f, 1.0f, -1.0f, FLT_MAX, 0x1p-149f, -INFINITY, NAN}) points.push_back({r, x});
  }
  return points;
}

// Checks each point the screen takes against `full`; returns how many it took.
template <class FullMapping>
int checkAgainst(const std::vector<Point>& points, FullMapping full) {
  int taken = 0;
  for (const Point& point : points) {
    MarkCorner corner{};
    if (!detail::screenedMarkCorner(point.r, point.x, corner)) continue;
    ++taken;
    const std::optional<MarkCorner> expected = full(point.r, point.x);
    EXPECT_TRUE(expected && *expected == corner)
        << where(point.r, point.x) << ": screened " << corner.x << "," << corner.y;
    if (testing::Test::HasFailure()) break;
  }
  return taken;
}

TEST(CornerScreen, TakesNearlyEveryMeasuredPointWithTheFullComputationsCorner) {
  const std::vector<Point> points = measuredPoints();
  const int taken = checkAgainst(points, [](float r, float x) {
    return detail::mapPointIn<SoftwareExtended>(1.0f, r, x);
  });
  EXPECT_GT(taken, static_cast<int>(points.size() * 99 / 100));
}

TEST(CornerScreen, LeavesPointsNearAnIntegerToTheFullComputation) {
  const std::vector<Point> points = pointsNearBoundaries();
  const int taken = checkAgainst(points, [](float r, float x) {
    return detail::mapPointIn<SoftwareExtended>(1.0f, r, x);
  });
  // Both kinds occur, so the boundary itself was tried.
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, static_cast<int>(points.size()));
}

#if LDBL_MANT_DIG == 64
TEST(CornerScreen, AgreesWithTheX87) {
  std::vector<Point> points = pointsNearBoundaries();
  const std::vector<Point> measured = measuredPoints();
  points.insert(points.end(), measured.begin(), measured.end());
  checkAgainst(points, [](float r, float x) { return detail::mapPointIn<NativeExtended>(1.0f, r, x); });
}
#endif

#if ZCHART_CARRIES_WIDE_PATHS
// The single screen's steps for eight values or points, through plain arrays.
ZCHART_TARGET_AVX int screenSingleCoordinates(const float* parts, float* corners) {
  __m256 lanes;
  const int screened = detail::screenedCornerCoordinates(_mm256_loadu_ps(parts), lanes);
  _mm256_storeu_ps(corners, lanes);
  return screened;
}

ZCHART_TARGET_AVX int screenEightPoints(float referenceImpedance, const float* realParts,
                                        const float* imaginaryParts, float* xs, float* ys) {
  __m256 xLanes;
  __m256 yLanes;
  const int screened = detail::screenedCornerOctet(referenceImpedance, realParts, imaginaryParts, xLanes, yLanes);
  _mm256_storeu_ps(xs, xLanes);
  _mm256_storeu_ps(ys, yLanes);
  return screened;
}

ZCHART_TARGET_AVX int singleCoefficientsOf(const float* realParts, const float* imaginaryParts, float* us, float* vs) {
  const detail::SingleCoefficients coefficients = detail::singleCoefficients(1.0f, realParts, imaginaryParts);
  _mm256_storeu_ps(us, coefficients.u);
  _mm256_storeu_ps(vs, coefficients.v);
  return _mm256_movemask_ps(coefficients.bounded);
}

// The margin is 100 · 2^-18, about 3.8e-4 plot units.
TEST(SingleCornerScreen, TakesACoordinateOnlyWhenNoIntegerIsNear) {
  if (processorInstructionLevel() < InstructionLevel::Avx) GTEST_SKIP() << "no AVX";
  const struct {
    float part;
    std::optional<std::int64_t> expected;
  } rows[] = {
      {0.123f, 11},
      {-0.123f, -13},  // truncated toward zero: -12, less one
      {0.00999f, -1},
      {-0.00999f, -1},
      {0.5f, std::nullopt},  // 100 u is an integer
      {0.0f, -1},            // but all near zero truncates to zero
      {-0.0f, -1},
      {0.5f + 0x1p-22f, std::nullopt},  // 2.4e-5 from 50: within the margin
      {0.5f + 0x1p-20f, std::nullopt},  // 9.5e-5
      {0.5f - 0x1p-20f, std::nullopt},
      {0.5f + 0x1p-15f, 49},  // 3.1e-3 from it: beyond
      {0.5f - 0x1p-15f, 48},
      {-0.5f - 0x1p-15f, -51},
      {-0.5f + 0x1p-15f, -50},
      {1.999f, 198},
      {-2.0f, std::nullopt},
      {0x1p-30f, -1},
      {-0x1p-30f, -1},
      {-1.999f, -200},
      {2.0f, std::nullopt},
      {0.01f, std::nullopt},  // 100 u is within the margin of 1
      {-0.00001f, -1},
      {0.987654f, 97},
      {-1.23456f, -124},
  };
  static_assert(std::size(rows) % 8 == 0);
  for (std::size_t first = 0; first < std::size(rows); first += 8) {
    float parts[8];
    float corners[8];
    for (std::size_t k = 0; k < 8; ++k) parts[k] = rows[first + k].part;
    const int screened = screenSingleCoordinates(parts, corners);
    for (std::size_t k = 0; k < 8; ++k) {
      const std::optional<std::int64_t> got =
          (screened >> k) & 1 ? std::optional<std::int64_t>(static_cast<std::int64_t>(corners[k])) : std::nullopt;
      std::ostringstream text;
      text << std::hexfloat << parts[k];
      EXPECT_EQ(got, rows[first + k].expected) << text.str();
    }
  }
}

// Checks each point the screen takes, eight at a time with `referenceImpedance`,
// against the full computations; returns how many it took.
int checkSingleScreenAgainstFull(const std::vector<Point>& points, float referenceImpedance) {
  int taken = 0;
  for (std::size_t first = 0; first + 8 <= points.size(); first += 8) {
    float realParts[8];
    float imaginaryParts[8];
    for (std::size_t k = 0; k < 8; ++k) {
      realParts[k] = points[first + k].r * referenceImpedance;
      imaginaryParts[k] = points[first + k].x * referenceImpedance;
    }
    float xs[8];
    float ys[8];
    const int screened = screenEightPoints(referenceImpedance, realParts, imaginaryParts, xs, ys);
    for (std::size_t k = 0; k < 8; ++k) {
      if (((screened >> k) & 1) == 0) continue;
      ++taken;
      const MarkCorner corner{static_cast<std::int64_t>(xs[k]), static_cast<std::int64_t>(ys[k])};
      EXPECT_EQ(detail::mapPointIn<SoftwareExtended>(referenceImpedance, realParts[k], imaginaryParts[k]), corner)
          << where(realParts[k], imaginaryParts[k]) << " against " << referenceImpedance;
#if LDBL_MANT_DIG == 64
      EXPECT_EQ(detail::mapPointIn<NativeExtended>(referenceImpedance, realParts[k], imaginaryParts[k]), corner)
          << where(realParts[k], imaginaryParts[k]) << " against " << referenceImpedance << " in the x87";
#endif
      if (testing::Test::HasFailure()) return taken;
    }
  }
  return taken;
}

TEST(SingleCornerScreen, TakesNearlyEveryMeasuredPointWithTheFullComputationsCorner) {
  if (processorInstructionLevel() < InstructionLevel::Avx) GTEST_SKIP() << "no AVX";
  const std::vector<Point> points = measuredPoints();
  for (const float referenceImpedance : {1.0f, 50.0f}) {
    EXPECT_GT(checkSingleScreenAgainstFull(points, referenceImpedance), static_cast<int>(points.size() * 99 / 100))
        << "against " << referenceImpedance;
  }
}

// On the real axis v is zero, and a hair off it v lies within the margin
// of zero, which truncates alike across the margin: the screen takes such
// points as any other.
TEST(SingleCornerScreen, TakesPointsOnAndNearTheRealAxis) {
  if (processorInstructionLevel() < InstructionLevel::Avx) GTEST_SKIP() << "no AVX";
  std::vector<Point> points;
  const float reactances[] = {0.0f, -0.0f, 0x1p-30f, -0x1p-24f, 0x1p-140f, -0x1p-20f};
  for (int i = 0; i < 1200; ++i) points.push_back({static_cast<float>(i) * 0.0137f, reactances[i % 6]});
  EXPECT_GT(checkSingleScreenAgainstFull(points, 1.0f), static_cast<int>(points.size() * 99 / 100));
}

TEST(SingleCornerScreen, LeavesPointsNearAnIntegerToTheFullComputation) {
  if (processorInstructionLevel() < InstructionLevel::Avx) GTEST_SKIP() << "no AVX";
  const std::vector<Point> points = pointsNearBoundaries();
  const int taken = checkSingleScreenAgainstFull(points, 1.0f);
  // Both kinds occur, so the boundary itself was tried.
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, static_cast<int>(points.size()));
}

// The margin rests on these bounds: within ±2, the single u and v lie
// within kSingleUErrorBound and kSingleVErrorBound of the parts of the full
// computation rounded to single.
TEST(SingleCornerScreen, PartsLieWithinTheBoundTheMarginRestsOn) {
  if (processorInstructionLevel() < InstructionLevel::Avx) GTEST_SKIP() << "no AVX";
  std::vector<Point> points = pointsNearBoundaries();
  const std::vector<Point> measured = measuredPoints();
  points.insert(points.end(), measured.begin(), measured.end());
  int bounded = 0;
  for (std::size_t first = 0; first + 8 <= points.size(); first += 8) {
    float realParts[8];
    float imaginaryParts[8];
    for (std::size_t k = 0; k < 8; ++k) {
      realParts[k] = points[first + k].r;
      imaginaryParts[k] = points[first + k].x;
    }
    float us[8];
    float vs[8];
    const int inRange = singleCoefficientsOf(realParts, imaginaryParts, us, vs);
    for (std::size_t k = 0; k < 8; ++k) {
      if (((inRange >> k) & 1) == 0) continue;
      ++bounded;
      const auto full = detail::reflectionCoefficient<SoftwareExtended>(realParts[k], imaginaryParts[k]);
      ASSERT_TRUE(full) << where(realParts[k], imaginaryParts[k]);
      EXPECT_LE(std::fabs(double{full->u} - us[k]), detail::kSingleUErrorBound)
          << where(realParts[k], imaginaryParts[k]);
      EXPECT_LE(std::fabs(double{full->v} - vs[k]), detail::kSingleVErrorBound)
          << where(realParts[k], imaginaryParts[k]);
      if (testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(bounded, static_cast<int>(points.size() / 2));
}
#endif

// Batches, on every path this processor runs, give each point the corner
// that mapping it alone gives, and stop where that fails.
TEST(MapPoints, MapEveryKindOfPointAsOneAtATime) {
  std::vector<Point> points = pointsNearBoundaries();
  const std::vector<Point> measured = measuredPoints();
  points.insert(points.end(), measured.begin(), measured.end());
  for (const ProcessorPath* const path : pathsThisProcessorRuns()) {
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(path->level));
    for (const float referenceImpedance : {1.0f, 50.0f, 0.0f}) {
      std::vector<float> realParts;
      std::vector<float> imaginaryParts;
      for (const Point& point : points) {
        realParts.push_back(point.r * referenceImpedance);
        imaginaryParts.push_back(point.x * referenceImpedance);
      }
      std::vector<MarkCorner> corners(points.size());
      for (std::size_t first = 0; first < points.size();) {
        const std::size_t size = std::min<std::size_t>(64, points.size() - first);
        const std::size_t mapped =
            path->mapPoints(referenceImpedance, std::span(realParts).subspan(first, size),
                            std::span(imaginaryParts).subspan(first, size), std::span(corners).subspan(first, size));
        ASSERT_LE(mapped, size);
        for (std::size_t i = first; i < first + mapped; ++i) {
          const auto single = mapPoint(referenceImpedance, realParts[i], imaginaryParts[i]);
          ASSERT_TRUE(single && *single == corners[i])
              << where(realParts[i], imaginaryParts[i]) << " against " << referenceImpedance;
        }
        if (mapped < size) {
          const std::size_t failed = first + mapped;
          ASSERT_FALSE(mapPoint(referenceImpedance, realParts[failed], imaginaryParts[failed]))
              << where(realParts[failed], imaginaryParts[failed]) << " against " << referenceImpedance;
        }
        first += mapped < size ? mapped + 1 : mapped;  // past the point that failed
      }
    }
  }
}

// Writing a batch's marks, on every path this processor runs, gives the
// plot what mapping and writing each point alone gives,
// up to the first point that cannot be mapped; pens outside the tables and
// a buffer that holds only some of a batch's records included.
TEST(WriteMarks, WriteWhatEachPointAloneWrites) {
  std::vector<Point> points = pointsNearBoundaries();
  const std::vector<Point> measured = measuredPoints();
  points.insert(points.end(), measured.begin(), measured.end());
  const std::int16_t pens[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 12, -3, 8, 8, 1, 2, 3};
  for (const ProcessorPath* const path : pathsThisProcessorRuns()) {
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(path->level));
    for (const float referenceImpedance : {1.0f, 50.0f, 0.0f}) {
      std::vector<float> realParts;
      std::vector<float> imaginaryParts;
      std::vector<std::int16_t> penNumbers;
      for (const Point& point : points) {
        realParts.push_back(point.r * referenceImpedance);
        imaginaryParts.push_back(point.x * referenceImpedance);
        penNumbers.push_back(pens[penNumbers.size() % std::size(pens)]);
      }
      std::string batched;
      std::string alone;
      MemorySink batchedSink(batched);
      MemorySink aloneSink(alone);
      BufferedOutput batchedOutput(batchedSink, 40 * kLongestMarkRecord);
      BufferedOutput aloneOutput(aloneSink);
      for (std::size_t first = 0; first < points.size();) {
        const std::size_t size = std::min<std::size_t>(64, points.size() - first);
        const std::size_t written =
            writeMarks(batchedOutput, *path, referenceImpedance, std::span(realParts).subspan(first, size),
                       std::span(imaginaryParts).subspan(first, size), std::span(penNumbers).subspan(first, size));
        ASSERT_LE(written, size);
        std::size_t mapped = 0;
        for (; mapped < size; ++mapped) {
          const std::size_t i = first + mapped;
          const auto corner = mapPoint(referenceImpedance, realParts[i], imaginaryParts[i]);
          if (!corner) break;
          writeMarkRecords(aloneOutput, std::span(&penNumbers[i], 1), std::span(&*corner, 1));
        }
        ASSERT_EQ(written, mapped) << "batch at " << first << " against " << referenceImpedance;
        first += written < size ? written + 1 : written;  // past the point that failed
      }
      ASSERT_TRUE(batchedOutput.close() && aloneOutput.close());
      ASSERT_EQ(batched.size(), alone.size()) << "against " << referenceImpedance;
      EXPECT_TRUE(batched == alone) << "against " << referenceImpedance << ": first difference at byte "
                                    << std::mismatch(batched.begin(), batched.end(), alone.begin()).first -
                                           batched.begin();
    }
  }
}

// A batch stops at the first point that cannot be mapped, with every point
// before it mapped as one at a time; points the screen leaves (a matched
// load, a zero reference impedance) are still mapped.
TEST(MapPoints, MapsABatchAsOnePointAtATimeUpToTheFirstFailure) {
  const struct {
    float referenceImpedance;
    std::vector<float> realParts;
    std::vector<float> imaginaryParts;
    std::size_t mapped;
  } rows[] = {
      {50.0f, {50.0f, 0.0f, 25.0f, 1e9f, 75.0f}, {0.0f, 0.0f, -25.0f, 3.0f, 10.0f}, 5},
      {50.0f, {10.0f, 20.0f, -50.0f, 40.0f}, {1.0f, 2.0f, 0.0f, 4.0f}, 2},  // m = 0 at the third
      {50.0f, {10.0f, -50.0f, 30.0f}, {1.0f, 5e-19f, 3.0f}, 1},  // v = 2 · 10^20
      {0.0f, {10.0f, 20.0f}, {1.0f, 2.0f}, 0},
  };
  for (const ProcessorPath* const path : pathsThisProcessorRuns()) {
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(path->level));
    for (const auto& row : rows) {
      std::vector<MarkCorner> corners(row.realParts.size());
      const std::size_t mapped = path->mapPoints(row.referenceImpedance, row.realParts, row.imaginaryParts, corners);
      EXPECT_EQ(mapped, row.mapped);
      for (std::size_t i = 0; i < row.realParts.size(); ++i) {
        const auto single = mapPoint(row.referenceImpedance, row.realParts[i], row.imaginaryParts[i]);
        if (i < mapped) {
          ASSERT_TRUE(single) << i;
          EXPECT_EQ(corners[i], *single) << i;
        } else if (i == mapped) {
          EXPECT_FALSE(single) << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zchart
