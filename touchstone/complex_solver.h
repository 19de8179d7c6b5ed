#ifndef ZCHART_TOUCHSTONE_COMPLEX_SOLVER_H
#define ZCHART_TOUCHSTONE_COMPLEX_SOLVER_H

#include <complex>
#include <cstddef>
#include <span>

namespace zchart::touchstone {

// Solves A·x = b in place by Gaussian elimination with partial pivoting:
// `matrix` (size × size, row by row) is destroyed and `rightHandSide`
// becomes x. False when A is singular or the result is not finite.
bool solveInPlace(std::span<std::complex<double>> matrix,
                  std::span<std::complex<double>> rightHandSide, std::size_t size);

}  // namespace zchart::touchstone

#endif
