/*
 * Turns one diagonal network parameter into the impedance seen at that port. Scattering data
 * supply Snn directly; for Y or Z data a linear system is solved for one column of an inverse, and
 * Snn follows from its diagonal element. Both ways end in the same classification, which separates
 * finite results from open circuits, overflow and unusable input. The work buffers belong to the
 * calculator and are overwritten by Y and Z calls, so concurrent calls must not share one.
 */
#include "touchstone/port_impedance.h"

#include <cmath>

#include "touchstone/complex_solver.h"

namespace zchart::touchstone {

namespace {

bool isFinite(std::complex<double> value) {
  return std::isfinite(value.real()) && std::isfinite(value.imag());
}

template <typename Reference>
PortImpedance fromReflection(std::complex<double> reflection, Reference reference) {
  // Tested first, since a NaN would otherwise pass the comparison below and come out as Overflow.
  if (!isFinite(reflection)) return {PortImpedance::Kind::Unconvertible, reflection, {}};
  // Only exactly 1 counts as open; the division below would have a zero denominator.
  if (reflection == std::complex<double>(1.0, 0.0)) {
    return {PortImpedance::Kind::Infinite, reflection, {}};
  }
  // With Snn = 0.5 and 50 ohms: 50·1.5/0.5 = 150 ohms.
  const std::complex<double> impedance = reference * (1.0 + reflection) / (1.0 - reflection);
  if (!isFinite(impedance)) return {PortImpedance::Kind::Overflow, reflection, impedance};
  return {PortImpedance::Kind::Finite, reflection, impedance};
}

}  // namespace

PortImpedance impedanceFromReflection(std::complex<double> reflection, double reference) {
  return fromReflection(reflection, reference);
}

PortImpedance impedanceFromReflection(std::complex<double> reflection, std::complex<double> reference) {
  return fromReflection(reflection, reference);
}

PortImpedanceCalculator::PortImpedanceCalculator(ParameterKind kind, std::size_t portCount)
    : kind_(kind), portCount_(portCount), system_(portCount * portCount), column_(portCount) {}

PortImpedance PortImpedanceCalculator::compute(std::span<const std::complex<double>> matrix,
                                               std::span<const double> references, std::size_t port) {
  return computeAgainst(matrix, references, port);
}

PortImpedance PortImpedanceCalculator::compute(std::span<const std::complex<double>> matrix,
                                               std::span<const std::complex<double>> references,
                                               std::size_t port) {
  return computeAgainst(matrix, references, port);
}

// Needs `port` below the port count and one reference per port.
template <typename Reference>
PortImpedance PortImpedanceCalculator::computeAgainst(std::span<const std::complex<double>> matrix,
                                                      std::span<const Reference> references,
                                                      std::size_t port) {
  const std::size_t n = portCount_;
  if (kind_ == ParameterKind::Scattering) {
    return impedanceFromReflection(matrix[port * n + port], references[port]);
  }
  // Column `port` of (Z + G)⁻¹ or (I + GY)⁻¹ gives the diagonal element:
  // Snn = 1 − 2·Zref·x for Z, Snn = 2·x − 1 for Y.
  for (std::size_t row = 0; row < n; ++row) {
    for (std::size_t column = 0; column < n; ++column) {
      const std::complex<double> value = matrix[row * n + column];
      const double diagonal = row == column ? 1.0 : 0.0;
      // G multiplies Y from the left, so each row is scaled by its own port's reference.
      system_[row * n + column] = kind_ == ParameterKind::Impedance
                                      ? value + diagonal * references[row]
                                      : diagonal + references[row] * value;
    }
    // A unit vector on the right makes the solution column `port` of the inverse.
    column_[row] = row == port ? 1.0 : 0.0;
  }
  if (!solveInPlace(system_, column_, n)) {
    return {PortImpedance::Kind::Unconvertible, {}, {}};
  }
  const std::complex<double> x = column_[port];
  // One port of 150 ohms against 50: x = 1/200, so Snn = 1 − 2·50/200 = 0.5.
  const std::complex<double> reflection =
      kind_ == ParameterKind::Impedance ? 1.0 - 2.0 * references[port] * x : 2.0 * x - 1.0;
  return impedanceFromReflection(reflection, references[port]);
}

}  // namespace zchart::touchstone
