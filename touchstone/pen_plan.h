#ifndef ZCHART_TOUCHSTONE_PEN_PLAN_H
#define ZCHART_TOUCHSTONE_PEN_PLAN_H

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "touchstone/frequency_label.h"

namespace zchart::touchstone {

// Legend words stay within this many bytes so that they fit the legend's
// column; zchart itself takes up to 79.
inline constexpr std::size_t kMaxLegendWordBytes = 24;
inline constexpr int kPenCount = 8;
// Pen 1 draws the chart's frame and legend; traces use the others.
inline constexpr int kFirstTracePen = 2;
inline constexpr int kTracePenCount = kPenCount - 1;
// --bands edges keep this many significant digits.
inline constexpr int kBandEdgeDigits = 6;

// The frequencies of a sweep as far as its bands need them.
struct SweepShape {
  double firstHz = 0.0;
  double lastHz = 0.0;
  std::uint64_t count = 0;
  // Whether the frequencies rise in equal ratios rather than equal steps.
  bool logarithmic = false;
};

// Which pen marks each frequency, and the legend words that explain the
// pens; entry 1 is left to the caller.
class PenPlan {
 public:
  // Up to seven consecutive bands from the first to the last frequency, of
  // equal widths or, on a logarithmic sweep, equal ratios, no more bands
  // than frequencies, in pens 2, 3, ...; edges written with three
  // significant digits (more where a narrow sweep needs them), the outer
  // ones rounded outwards.
  static PenPlan sweepBands(const SweepShape& sweep);
  // Ascending edges E1 < ... < Ek (1 ≤ k ≤ 6) split the axis into k + 1
  // bands in pens 2 to k + 2: below E1, [E1, E2), ..., from Ek up.
  static PenPlan bandEdges(const std::vector<double>& edgesHz);
  // Return loss −20·log10|Snn| of at least `thresholdDb` in pen 3, less in
  // pen 2.
  static PenPlan returnLoss(double thresholdDb);
  // Every point in one pen, with one word.
  static PenPlan singlePen(int pen, std::string word);

  // Pen 2 to 8.
  int penFor(double frequencyHz, std::complex<double> reflection) const {
    if (rule_ != Rule::Edges) return penByRule(reflection);
    // At most six ascending edges: the band is the count of those the
    // frequency is not below, with no search to branch on.
    int pen = kFirstTracePen;
    for (const double edge : innerEdgesHz_) pen += frequencyHz < edge ? 0 : 1;
    return pen;
  }
  // Whether penFor looks at the reflection coefficient, which a caller
  // need work out only then.
  bool needsReflection() const { return rule_ == Rule::ReturnLoss; }
  // One word per pen, "-" for pens that mark nothing.
  const std::array<std::string, kPenCount>& legendWords() const { return words_; }

  static constexpr int kMatchedPen = 3;
  static constexpr int kMismatchedPen = 2;

 private:
  enum class Rule { Edges, ReturnLoss, Single };
  PenPlan() = default;
  // penFor() of the rules other than edges.
  int penByRule(std::complex<double> reflection) const;

  Rule rule_ = Rule::Edges;
  // Edges between the bands; a frequency below the first is in the first
  // band of its pen.
  std::vector<double> innerEdgesHz_;
  double thresholdDb_ = 0.0;
  int pen_ = kFirstTracePen;
  std::array<std::string, kPenCount> words_;
};

}  // namespace zchart::touchstone

#endif
