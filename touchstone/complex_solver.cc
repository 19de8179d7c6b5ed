/*
 * Reduces the matrix to upper triangular form column by column, applying each row operation to the
 * right-hand side too, then finds the unknowns from last to first.
 */
#include "touchstone/complex_solver.h"

#include <cmath>
#include <utility>

namespace zchart::touchstone {

bool solveInPlace(std::span<std::complex<double>> matrix,
                  std::span<std::complex<double>> rightHandSide, std::size_t size) {
  const auto at = [&](std::size_t row, std::size_t column) -> std::complex<double>& {
    return matrix[row * size + column];
  };
  for (std::size_t pivot = 0; pivot < size; ++pivot) {
    std::size_t best = pivot;
    for (std::size_t row = pivot + 1; row < size; ++row) {
      if (std::abs(at(row, pivot)) > std::abs(at(best, pivot))) best = row;
    }
    // The largest candidate being zero means no row below can supply a pivot; a merely tiny one
    // passes.
    if (at(best, pivot) == std::complex<double>(0.0, 0.0)) return false;
    if (best != pivot) {
      // Columns left of the pivot are not read again, so they stay unswapped.
      for (std::size_t column = pivot; column < size; ++column) {
        std::swap(at(pivot, column), at(best, column));
      }
      std::swap(rightHandSide[pivot], rightHandSide[best]);
    }
    for (std::size_t row = pivot + 1; row < size; ++row) {
      const std::complex<double> factor = at(row, pivot) / at(pivot, pivot);
      if (factor == std::complex<double>(0.0, 0.0)) continue;
      // The entry under the pivot keeps its old value, since back substitution reads only the
      // diagonal and what lies right of it.
      for (std::size_t column = pivot + 1; column < size; ++column) {
        at(row, column) -= factor * at(pivot, column);
      }
      rightHandSide[row] -= factor * rightHandSide[pivot];
    }
  }
  // Size 3 visits 2, 1, 0; size 0 visits nothing.
  for (std::size_t step = size; step-- > 0;) {
    std::complex<double> sum = rightHandSide[step];
    for (std::size_t column = step + 1; column < size; ++column) {
      sum -= at(step, column) * rightHandSide[column];
    }
    rightHandSide[step] = sum / at(step, step);
    if (!std::isfinite(rightHandSide[step].real()) || !std::isfinite(rightHandSide[step].imag())) {
      return false;
    }
  }
  return true;
}

}  // namespace zchart::touchstone
