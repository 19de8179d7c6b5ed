#include "touchstone/port_impedance.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace zchart::touchstone {
namespace {

using Complex = std::complex<double>;

void expectClose(Complex actual, Complex expected) {
  EXPECT_NEAR(std::abs(actual - expected) / std::abs(expected), 0.0, 1e-12)
      << actual << " against " << expected;
}

TEST(PortImpedance, ReflectionGivesZrefOnePlusSOverOneMinusS) {
  PortImpedanceCalculator calculator(ParameterKind::Scattering, 1);
  const std::vector<Complex> s{{0.2, -0.4}};
  const std::vector<double> references{75.0};
  const PortImpedance result = calculator.compute(s, references, 0);
  ASSERT_EQ(result.kind, PortImpedance::Kind::Finite);
  expectClose(result.impedance, 75.0 * (1.0 + s[0]) / (1.0 - s[0]));
}

TEST(PortImpedance, ReflectionOfOneIsAnOpenCircuit) {
  PortImpedanceCalculator calculator(ParameterKind::Scattering, 1);
  const std::vector<Complex> s{{1.0, 0.0}};
  const std::vector<double> references{50.0};
  EXPECT_EQ(calculator.compute(s, references, 0).kind, PortImpedance::Kind::Infinite);
}

// A 2-port Z matrix seen from either port with the other terminated in its
// own reference: Zin = Z11 − Z12·Z21/(Z22 + Zref2), the textbook formula.
class TwoPortTermination : public testing::TestWithParam<int> {};

TEST_P(TwoPortTermination, MatchesTheTerminatedNetworkFormula) {
  const std::size_t port = static_cast<std::size_t>(GetParam());
  const std::size_t other = 1 - port;
  const std::vector<Complex> z{{30, 40}, {10, -5}, {12, 3}, {80, -20}};
  const std::vector<double> references{50.0, 75.0};
  const auto at = [&](std::size_t row, std::size_t column) { return z[row * 2 + column]; };
  const Complex expected =
      at(port, port) - at(port, other) * at(other, port) / (at(other, other) + references[other]);

  PortImpedanceCalculator fromZ(ParameterKind::Impedance, 2);
  const PortImpedance throughZ = fromZ.compute(z, references, port);
  ASSERT_EQ(throughZ.kind, PortImpedance::Kind::Finite);
  expectClose(throughZ.impedance, expected);
  expectClose(throughZ.reflection,
              (expected - references[port]) / (expected + references[port]));

  const Complex determinant = at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0);
  const std::vector<Complex> y{at(1, 1) / determinant, -at(0, 1) / determinant,
                               -at(1, 0) / determinant, at(0, 0) / determinant};
  PortImpedanceCalculator fromY(ParameterKind::Admittance, 2);
  const PortImpedance throughY = fromY.compute(y, references, port);
  ASSERT_EQ(throughY.kind, PortImpedance::Kind::Finite);
  expectClose(throughY.impedance, expected);
}

INSTANTIATE_TEST_SUITE_P(EachPort, TwoPortTermination, testing::Values(0, 1));

TEST(PortImpedance, ThreePortNeedsTheWholeMatrixNotTheDiagonal) {
  // Ports 2 and 3 terminated: Zin = Z11 − z1o·(Zoo + Go)⁻¹·zo1, the 2 by 2
  // inverse written out.
  const std::vector<Complex> z{{20, 5}, {8, 1}, {3, -2}, {7, 2}, {60, 10}, {4, 4}, {2, -1}, {5, 3}, {45, -15}};
  const std::vector<double> references{50.0, 60.0, 70.0};
  const Complex a = z[4] + 60.0, b = z[5], c = z[7], d = z[8] + 70.0;
  const Complex determinant = a * d - b * c;
  const Complex x2 = (d * z[3] - b * z[6]) / determinant;
  const Complex x3 = (-c * z[3] + a * z[6]) / determinant;
  const Complex expected = z[0] - (z[1] * x2 + z[2] * x3);

  PortImpedanceCalculator calculator(ParameterKind::Impedance, 3);
  const PortImpedance result = calculator.compute(z, references, 0);
  ASSERT_EQ(result.kind, PortImpedance::Kind::Finite);
  expectClose(result.impedance, expected);
  EXPECT_GT(std::abs(result.impedance - z[0]), 0.1);
}

TEST(PortImpedance, OnePortAdmittanceIsItsInverse) {
  PortImpedanceCalculator calculator(ParameterKind::Admittance, 1);
  const std::vector<Complex> y{{0.01, -0.02}};
  const std::vector<double> references{50.0};
  const PortImpedance result = calculator.compute(y, references, 0);
  ASSERT_EQ(result.kind, PortImpedance::Kind::Finite);
  expectClose(result.impedance, 1.0 / y[0]);
}

TEST(PortImpedance, AMatrixWithoutScatteringParametersIsUnconvertible) {
  // Z = −G makes Z + G singular.
  PortImpedanceCalculator calculator(ParameterKind::Impedance, 2);
  const std::vector<Complex> z{{-50, 0}, {0, 0}, {0, 0}, {-75, 0}};
  const std::vector<double> references{50.0, 75.0};
  EXPECT_EQ(calculator.compute(z, references, 0).kind, PortImpedance::Kind::Unconvertible);
}

TEST(PortImpedance, AnOpenOnePortImpedanceMatrixIsInfinite) {
  // Y = 0 is an open circuit: S = 1 exactly.
  PortImpedanceCalculator calculator(ParameterKind::Admittance, 1);
  const std::vector<Complex> y{{0, 0}};
  const std::vector<double> references{50.0};
  EXPECT_EQ(calculator.compute(y, references, 0).kind, PortImpedance::Kind::Infinite);
}

}  // namespace
}  // namespace zchart::touchstone
