#ifndef ZCHART_TOUCHSTONE_PEN_PLAN_H
#define ZCHART_TOUCHSTONE_PEN_PLAN_H

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace zchart::touchstone {

// Legend words stay within this many bytes so that they fit the legend's
// column; zchart itself takes up to 79.
inline constexpr std::size_t kMaxLegendWordBytes = 24;
inline constexpr int kPenCount = 8;

// Which pen marks each frequency, and the legend that explains it.
class PenPlan {
 public:
  // Up to eight consecutive bands of equal width from `firstHz` to `lastHz`,
  // no more bands than frequencies.
  static PenPlan equalBands(double firstHz, double lastHz, std::uint64_t frequencyCount);
  // Ascending edges E1 < ... < Ek (1 ≤ k ≤ 7) split the axis into k + 1
  // bands: below E1, [E1, E2), ..., from Ek up.
  static PenPlan bandEdges(std::vector<double> edgesHz);
  // Return loss −20·log10|Snn| of at least `thresholdDb` in pen 3, less in
  // pen 2.
  static PenPlan returnLoss(double thresholdDb);

  // Pen 1 to 8.
  int penFor(double frequencyHz, std::complex<double> reflection) const;
  // One word per pen, "-" for pens that mark nothing.
  const std::array<std::string, kPenCount>& legendWords() const { return words_; }

  static constexpr int kMatchedPen = 3;
  static constexpr int kMismatchedPen = 2;

 private:
  enum class Rule { EqualBands, Edges, ReturnLoss };
  PenPlan() = default;

  Rule rule_ = Rule::EqualBands;
  double firstHz_ = 0.0;
  double bandWidthHz_ = 0.0;
  int bandCount_ = 1;
  std::vector<double> edgesHz_;
  double thresholdDb_ = 0.0;
  std::array<std::string, kPenCount> words_;
};

}  // namespace zchart::touchstone

#endif
