#ifndef ZCHART_TOUCHSTONE_MARKER_SAMPLER_H
#define ZCHART_TOUCHSTONE_MARKER_SAMPLER_H

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

namespace zchart::touchstone {

// A frequency to read a trace at: given in hertz, or the trace's first or
// last frequency.
struct MarkerFrequency {
  enum class Kind { Hertz, Start, Stop };
  Kind kind = Kind::Hertz;
  double hertz = 0.0;
  friend bool operator==(const MarkerFrequency&, const MarkerFrequency&) = default;
};

// The most markers a chart carries.
inline constexpr std::size_t kMaxMarkers = 8;

// A trace's value at a marker: the reflection coefficient into the port
// against its reference, and that reference.
struct MarkerSample {
  double frequencyHz = 0.0;
  std::complex<double> reflection;
  std::complex<double> reference;
};

// Why a marker has no value on a trace.
struct MarkerRefusal {
  enum class Reason {
    OutsideSweep,  // firstHz and lastHz give the sweep
    NoValue,       // a neighbouring frequency has no reflection coefficient (at `atHz`)
  };
  Reason reason = Reason::OutsideSweep;
  double firstHz = 0.0;
  double lastHz = 0.0;
  double atHz = 0.0;
};

struct MarkerOutcome {
  std::optional<MarkerSample> sample;
  std::optional<MarkerRefusal> refusal;  // when there is no sample
};

// Reads markers off a sweep as it streams past, one record at a time: a
// marker at a file frequency takes that frequency's values exactly; one
// between two takes the straight line between their reflection
// coefficients (real and imaginary parts) and references, as network
// analysers interpolate. Memory stays that of two records.
class MarkerSampler {
 public:
  explicit MarkerSampler(std::vector<MarkerFrequency> markers);

  // Frequencies strictly rising. `usable` is false where the record has no
  // reflection coefficient (a Y or Z matrix without an S matrix).
  void add(double frequencyHz, std::complex<double> reflection, std::complex<double> reference, bool usable);

  // One outcome for each marker, in the order given.
  std::vector<MarkerOutcome> finish() const;

 private:
  struct Record {
    double frequencyHz = 0.0;
    std::complex<double> reflection;
    std::complex<double> reference;
    bool usable = false;
  };
  static MarkerOutcome exactly(const Record& record);
  void resolve(std::size_t marker, MarkerOutcome outcome);

  std::vector<MarkerFrequency> markers_;
  std::vector<std::optional<MarkerOutcome>> outcomes_;
  std::optional<Record> first_;
  std::optional<Record> previous_;
};

}  // namespace zchart::touchstone

#endif
