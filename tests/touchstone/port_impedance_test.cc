#include "touchstone/port_impedance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

// Each network below is a circuit whose impedances were worked out on
// paper from its elements; the matrices are written from the circuit too,
// not converted from one another.
namespace zchart::touchstone {
namespace {

using Complex = std::complex<double>;
using namespace std::complex_literals;

void expectClose(Complex actual, Complex expected) {
  EXPECT_LE(std::abs(actual - expected), 1e-12 * std::max(1.0, std::abs(expected)))
      << actual << " against " << expected;
}

// Port `port` (from 0) of `matrix`, which must have an impedance.
PortImpedance finiteAt(ParameterKind kind, std::size_t portCount, const std::vector<Complex>& matrix,
                       const auto& references, std::size_t port) {
  PortImpedanceCalculator calculator(kind, portCount);
  const PortImpedance result =
      calculator.compute(matrix, std::span(references.data(), references.size()), port);
  EXPECT_EQ(result.kind, PortImpedance::Kind::Finite);
  return result;
}

// An L-section low-pass: a series inductor of j40 Ω from port 1, then a
// shunt capacitor of −j25 Ω to ground at port 2.
//   Z, port 2 open:    Z11 = j40 − j25 = j15, Z12 = Z21 = Z22 = −j25.
//   Y, port 2 shorted: Y11 = 1/j40 = −j0.025, Y12 = Y21 = j0.025,
//                      Y22 = 1/j40 + 1/(−j25) = j0.015.
// Both references 50 Ω:
//   port 1 sees j40 + (−j25 ∥ 50) = j40 + 10 − j20 = 10 + j20,
//     S11 = (−40 + j20)/(60 + j20) = −0.5 + j0.5;
//   port 2 sees −j25 ∥ (50 + j40) = (1000 − j1250)/(50 + j15)
//     = (1250 − j3100)/109, S22 = (−4200 − j3100)/(6700 − j3100) = −0.34 − j0.62.
//   S21 = 2·50·Z21/((Z11 + 50)(Z22 + 50) − Z12·Z21) = 0.1 − j0.7, and the
//   section is lossless: |S11|² + |S21|² = |S22|² + |S21|² = 1.
const std::vector<Complex> kLSectionZ{15i, -25i, -25i, -25i};
const std::vector<Complex> kLSectionY{-0.025i, 0.025i, 0.025i, 0.015i};
const std::vector<Complex> kLSectionS{-0.5 + 0.5i, 0.1 - 0.7i, 0.1 - 0.7i, -0.34 - 0.62i};

TEST(PortImpedance, LSectionSeenFromEachPortInEveryForm) {
  const std::vector<double> references{50.0, 50.0};
  const struct {
    const char* form;
    ParameterKind kind;
    const std::vector<Complex>& matrix;
  } forms[] = {{"Z", ParameterKind::Impedance, kLSectionZ},
               {"Y", ParameterKind::Admittance, kLSectionY},
               {"S", ParameterKind::Scattering, kLSectionS}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    const PortImpedance port1 = finiteAt(form.kind, 2, form.matrix, references, 0);
    expectClose(port1.impedance, 10.0 + 20i);
    expectClose(port1.reflection, -0.5 + 0.5i);
    const PortImpedance port2 = finiteAt(form.kind, 2, form.matrix, references, 1);
    expectClose(port2.impedance, (1250.0 - 3100i) / 109.0);
    expectClose(port2.reflection, -0.34 - 0.62i);
  }
}

TEST(PortImpedance, TheFarPortIsTerminatedInItsOwnReference) {
  // A 25 Ω series resistor, which has Y but no Z: Y11 = Y22 = 0.04,
  // Y12 = Y21 = −0.04. References 50 Ω and 75 Ω: port 1 sees 25 + 75 =
  // 100 Ω, S11 = 50/150; port 2 sees 25 + 50 = 75 Ω, its reference, S22 = 0.
  const std::vector<Complex> y{0.04, -0.04, -0.04, 0.04};
  const std::vector<double> references{50.0, 75.0};
  const PortImpedance port1 = finiteAt(ParameterKind::Admittance, 2, y, references, 0);
  expectClose(port1.impedance, 100.0);
  expectClose(port1.reflection, 1.0 / 3.0);
  const PortImpedance port2 = finiteAt(ParameterKind::Admittance, 2, y, references, 1);
  expectClose(port2.impedance, 75.0);
  expectClose(port2.reflection, 0.0);
}

TEST(PortImpedance, AComplexTerminationLoadsTheFarSide) {
  // The L-section with port 2 on 50 + j25 Ω: port 1 sees
  // j40 + (−j25 ∥ (50 + j25)) = j40 + (625 − j1250)/50 = 12.5 + j15,
  // whatever port 1's own reference.
  for (const Complex own : {50.0 + 0i, 30.0 - 10i}) {
    SCOPED_TRACE(testing::Message() << "port 1's reference " << own);
    const std::vector<Complex> references{own, 50.0 + 25i};
    expectClose(finiteAt(ParameterKind::Impedance, 2, kLSectionZ, references, 0).impedance, 12.5 + 15i);
    expectClose(finiteAt(ParameterKind::Admittance, 2, kLSectionY, references, 0).impedance, 12.5 + 15i);
  }
}

TEST(PortImpedance, ThreePortsSeeBothOtherTerminations) {
  // Arms of 10, 20 and 30 Ω from ports 1, 2 and 3 to a centre node;
  // references 50, 60 and 70 Ω, so each arm leads on to 60, 80 and 100 Ω.
  const std::vector<double> references{50.0, 60.0, 70.0};
  {
    SCOPED_TRACE("a tee: the centre on 40 Ω to ground, Zij = 40 + Ri·δij");
    const std::vector<Complex> z{50, 40, 40, 40, 60, 40, 40, 40, 70};
    // 10 + 1/(1/40 + 1/80 + 1/100), 20 + 1/(1/40 + 1/60 + 1/100),
    // 30 + 1/(1/40 + 1/60 + 1/80).
    const Complex expected[] = {590.0 / 19.0, 1220.0 / 31.0, 630.0 / 13.0};
    for (std::size_t port = 0; port < 3; ++port) {
      expectClose(finiteAt(ParameterKind::Impedance, 3, z, references, port).impedance, expected[port]);
    }
  }
  {
    SCOPED_TRACE("a star: the centre floating, which has Y but no Z");
    // Yij = gi·(δij·G − gj)/G with g = 1/10, 1/20, 1/30 and G = 11/60.
    const std::vector<Complex> y{5.0 / 110, -3.0 / 110, -2.0 / 110, -3.0 / 110, 4.0 / 110,
                                 -1.0 / 110, -2.0 / 110, -1.0 / 110, 3.0 / 110};
    // 10 + 80 ∥ 100, 20 + 60 ∥ 100, 30 + 60 ∥ 80.
    const Complex expected[] = {490.0 / 9.0, 57.5, 450.0 / 7.0};
    for (std::size_t port = 0; port < 3; ++port) {
      expectClose(finiteAt(ParameterKind::Admittance, 3, y, references, port).impedance, expected[port]);
    }
  }
}

TEST(PortImpedance, ReflectionsGiveTheirImpedances) {
  // An ideal 2:1 transformer between 50 Ω ports, which has neither Y nor Z:
  // S11 = (4 − 1)/(4 + 1), S22 = −S11, S21 = 2·2/(4 + 1). Port 1 sees 4·50,
  // port 2 sees 50/4.
  const std::vector<Complex> transformer{0.6, 0.8, 0.8, -0.6};
  const std::vector<double> fifty{50.0, 50.0};
  expectClose(finiteAt(ParameterKind::Scattering, 2, transformer, fifty, 0).impedance, 200.0);
  expectClose(finiteAt(ParameterKind::Scattering, 2, transformer, fifty, 1).impedance, 12.5);
  // 75·(1.2 − j0.4)/(0.8 + j0.4) = 75·(0.8 − j0.8)/0.8.
  const std::vector<double> seventyFive{75.0};
  expectClose(finiteAt(ParameterKind::Scattering, 1, {0.2 - 0.4i}, seventyFive, 0).impedance, 75.0 - 75i);
}

TEST(PortImpedance, ReflectionOfOneIsAnOpenCircuit) {
  PortImpedanceCalculator calculator(ParameterKind::Scattering, 1);
  const std::vector<Complex> s{{1.0, 0.0}};
  const std::vector<double> references{50.0};
  EXPECT_EQ(calculator.compute(s, references, 0).kind, PortImpedance::Kind::Infinite);
}

TEST(PortImpedance, OnePortAdmittanceIsItsCircuit) {
  // 20 Ω in series with j40 Ω: Y = (20 − j40)/2000.
  const std::vector<double> references{50.0};
  expectClose(finiteAt(ParameterKind::Admittance, 1, {0.01 - 0.02i}, references, 0).impedance, 20.0 + 40i);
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
