#ifndef ZCHART_TOUCHSTONE_PORT_IMPEDANCE_H
#define ZCHART_TOUCHSTONE_PORT_IMPEDANCE_H

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "touchstone/network_description.h"

namespace zchart::touchstone {

struct PortImpedance {
  enum class Kind {
    Finite,
    Infinite,       // Snn = 1: an open circuit
    Unconvertible,  // the Y or Z matrix has no S matrix, or a value is not finite
    Overflow        // Snn is finite, the impedance beyond double precision
  };
  Kind kind;
  // Snn against the port's reference impedance.
  std::complex<double> reflection;
  // Zref·(1 + Snn)/(1 − Snn), in ohms.
  std::complex<double> impedance;
};

// The impedance seen into one port with every other port terminated in
// its reference impedance. Y and Z data go through the diagonal element
// of S = (Z − G)(Z + G)⁻¹ = (I − GY)(I + GY)⁻¹, G = diag(references),
// which the real-reference scaling of S leaves unchanged.
class PortImpedanceCalculator {
 public:
  PortImpedanceCalculator(ParameterKind kind, std::size_t portCount);

  // `port` counts from 0; `matrix` is row by row.
  PortImpedance compute(std::span<const std::complex<double>> matrix,
                        std::span<const double> references, std::size_t port);
  // The same against complex references, the pseudo-wave definition:
  // Zin = Zref·(1 + Snn)/(1 − Snn) with S = (Z − G)(Z + G)⁻¹.
  PortImpedance compute(std::span<const std::complex<double>> matrix,
                        std::span<const std::complex<double>> references, std::size_t port);

 private:
  template <typename Reference>
  PortImpedance computeAgainst(std::span<const std::complex<double>> matrix,
                               std::span<const Reference> references, std::size_t port);

  ParameterKind kind_;
  std::size_t portCount_;
  std::vector<std::complex<double>> system_;
  std::vector<std::complex<double>> column_;
};

// Zref·(1 + s)/(1 − s), classified as above.
PortImpedance impedanceFromReflection(std::complex<double> reflection, double reference);
PortImpedance impedanceFromReflection(std::complex<double> reflection, std::complex<double> reference);

}  // namespace zchart::touchstone

#endif
