// Impedances whose reflection coefficient lands exactly on a plot unit. Any
// step kept wider than it should be, or rounded twice, truncates such a
// point to the other side of the unit, so a target that rounds otherwise
// than specified cannot pass. The marks are worked out in exact integer
// fractions (support/exact_marks.h) and held against mapPoint and against
// a whole run of zchart.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plot/point_mapping.h"
#include "support/exact_marks.h"
#include "support/temporary_folder.h"
#include "support/zchart_process.h"

namespace zchart::exact {
void PrintTo(const Corner& corner, std::ostream* os) { *os << corner.x << "," << corner.y; }
}  // namespace zchart::exact

namespace {

constexpr std::int64_t kReferenceImpedance = 50;

struct Impedance {
  std::int64_t realPart;
  std::int64_t imaginaryPart;
};

std::ostream& operator<<(std::ostream& os, const Impedance& z) {
  return os << z.realPart << (z.imaginaryPart < 0 ? " - j" : " + j") << std::llabs(z.imaginaryPart);
}

// Against 50, every R in [0, 300] and X in [−300, 300] whose coefficient
// (R − 50 + jX)/(R + 50 + jX) is a whole number of plot units in u or v,
// and two such points further out.
std::vector<Impedance> impedancesOnPlotUnits() {
  constexpr std::int64_t kZ0 = kReferenceImpedance;
  std::vector<Impedance> found;
  for (std::int64_t r = 0; r <= 300; ++r) {
    for (std::int64_t x = -300; x <= 300; ++x) {
      const std::int64_t denominator = (r + kZ0) * (r + kZ0) + x * x;
      const std::int64_t hundredfoldU = 100 * (r * r + x * x - kZ0 * kZ0);
      const std::int64_t hundredfoldV = 100 * 2 * kZ0 * x;
      if (hundredfoldU % denominator == 0 || hundredfoldV % denominator == 0) found.push_back({r, x});
    }
  }
  // v = −0.24 and v = 0.08.
  found.push_back({62, -384});
  found.push_back({477, 289});
  return found;
}

const std::vector<Impedance> kImpedances = impedancesOnPlotUnits();

std::optional<zchart::exact::Corner> exactCorner(const Impedance& z) {
  return zchart::exact::markCorner(kReferenceImpedance, z.realPart, z.imaginaryPart);
}

TEST(ExactGrid, FindsThePointsOnPlotUnits) {
  // 515 in the square, every one decided by the exact arithmetic. Among
  // them 15 − j45, whose coefficient is exactly −0.04 − j0.72; on paper,
  // r and x round to 0.3 + 1.19e-8 and −0.9 + 2.38e-8, which moves u to
  // −0.04 − 1.45e-8 (nearest single −0.040000014) and v to −0.72 + 1.56e-8
  // (−0.71999998), so the corner is (−5, −72).
  ASSERT_EQ(kImpedances.size(), 515u + 2u);
  for (const Impedance& z : kImpedances) {
    if (z.realPart == 15 && z.imaginaryPart == -45) {
      EXPECT_EQ(exactCorner(z), (zchart::exact::Corner{-5, -72}));
    }
    EXPECT_TRUE(exactCorner(z)) << z << " lies too near a boundary to decide";
  }
}

TEST(ExactGrid, MapPointPutsEveryMarkWhereExactArithmeticDoes) {
  for (const Impedance& z : kImpedances) {
    const auto expected = exactCorner(z);
    if (!expected) continue;
    const auto corner = zchart::mapPoint(static_cast<float>(kReferenceImpedance), static_cast<float>(z.realPart),
                                         static_cast<float>(z.imaginaryPart));
    ASSERT_TRUE(corner) << z;
    EXPECT_EQ((zchart::exact::Corner{corner->x, corner->y}), *expected) << z;
  }
}

TEST(ExactGrid, ZchartWritesEveryMarkWhereExactArithmeticDoes) {
  const zchart::TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string data = std::to_string(kReferenceImpedance) +
                     "\n1     -------\n2     -------\n3     Abcde\n4     Fghij\n"
                     "5     -------\n6     -------\n7     -------\n8     -------\n";
  std::vector<std::string> expectedRecords;
  for (std::size_t i = 0; i < kImpedances.size(); ++i) {
    const Impedance& z = kImpedances[i];
    const std::string pen = std::to_string(1 + i % 8);
    data += std::to_string(z.realPart) + " " + std::to_string(z.imaginaryPart) + " " + pen + "\n";
    const auto corner = exactCorner(z);
    expectedRecords.push_back(
        corner ? "SP" + pen + ";PU" + std::to_string(corner->x) + "," + std::to_string(corner->y) + ";ER2,2" : "");
  }
  zchart::writeFile(folder / "grid.dat", data);
  const zchart::ProcessResult result = zchart::runZchart(folder.path(), {"grid.dat", "grid.plt"});
  ASSERT_EQ(result.status, 0) << result.console;

  // The records after the nine lines of the chart frame and eight of the legend.
  const std::string plot = zchart::readFile(folder / "grid.plt");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = plot.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(plot.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 17 + kImpedances.size());
  const std::vector<std::string> records(lines.begin() + 17, lines.end());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!expectedRecords[i].empty()) {
      EXPECT_EQ(records[i], expectedRecords[i]) << kImpedances[i];
    }
  }
}

}  // namespace
