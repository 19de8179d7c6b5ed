#ifndef ZCHART_TOUCHSTONE_NETWORK_DESCRIPTION_H
#define ZCHART_TOUCHSTONE_NETWORK_DESCRIPTION_H

#include <vector>

namespace zchart::touchstone {

enum class ParameterKind { Scattering, Admittance, Impedance };
enum class PairFormat { RealImaginary, MagnitudeAngle, DecibelAngle };
enum class MatrixLayout { Full, Lower, Upper };

// What the option line says; each field keeps its default when absent.
struct OptionLine {
  double hertzPerUnit = 1e9;
  ParameterKind kind = ParameterKind::Scattering;
  PairFormat format = PairFormat::MagnitudeAngle;
  double resistance = 50.0;
};

// Everything the header of a file fixes about its network data.
struct NetworkDescription {
  int version = 1;
  int portCount = 0;
  OptionLine options;
  // One real reference impedance per port, in ohms.
  std::vector<double> references;
  MatrixLayout layout = MatrixLayout::Full;
  // Whether a 2-port record lists N21 before N12.
  bool twentyOneFirst = true;
  // Whether Y and Z values are normalised to the option line's R.
  bool normalised = true;
  // The count that [Number of Frequencies] announces; 0 when absent.
  long long announcedFrequencies = 0;
};

}  // namespace zchart::touchstone

#endif
