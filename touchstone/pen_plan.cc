#include "touchstone/pen_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "touchstone/frequency_label.h"

namespace zchart::touchstone {

namespace {

void fillUnused(std::array<std::string, kPenCount>& words) {
  for (auto& word : words) {
    if (word.empty()) word.assign(1, '-');
  }
}

std::string shortestNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

PenPlan PenPlan::equalBands(double firstHz, double lastHz, std::uint64_t frequencyCount) {
  PenPlan plan;
  plan.rule_ = Rule::EqualBands;
  plan.firstHz_ = firstHz;
  plan.bandCount_ = lastHz > firstHz
                        ? static_cast<int>(std::min<std::uint64_t>(kPenCount, frequencyCount))
                        : 1;
  plan.bandWidthHz_ = (lastHz - firstHz) / plan.bandCount_;
  std::vector<double> edges;
  for (int band = 0; band < plan.bandCount_; ++band) edges.push_back(firstHz + band * plan.bandWidthHz_);
  edges.push_back(lastHz);
  if (!(lastHz > firstHz)) {
    const EdgeLabels labels = labelEdges({firstHz}, true);
    plan.words_[0] = labels.numbers[0] + labels.unit;
  } else {
    const EdgeLabels labels = labelEdges(edges, false);
    for (std::size_t band = 0; band < static_cast<std::size_t>(plan.bandCount_); ++band) {
      plan.words_[band] = labels.numbers[band] + "-" + labels.numbers[band + 1] + labels.unit;
    }
  }
  fillUnused(plan.words_);
  return plan;
}

PenPlan PenPlan::bandEdges(std::vector<double> edgesHz) {
  PenPlan plan;
  plan.rule_ = Rule::Edges;
  const EdgeLabels labels = labelEdges(edgesHz, true);
  const std::size_t count = edgesHz.size();
  plan.words_[0] = "<" + labels.numbers[0] + labels.unit;
  for (std::size_t band = 1; band < count; ++band) {
    plan.words_[band] = labels.numbers[band - 1] + "-" + labels.numbers[band] + labels.unit;
  }
  plan.words_[count] = ">=" + labels.numbers[count - 1] + labels.unit;
  plan.edgesHz_ = std::move(edgesHz);
  fillUnused(plan.words_);
  return plan;
}

PenPlan PenPlan::returnLoss(double thresholdDb) {
  PenPlan plan;
  plan.rule_ = Rule::ReturnLoss;
  plan.thresholdDb_ = thresholdDb;
  std::string threshold = shortestNumber(thresholdDb);
  // "RL>=" and "dB" take 6 bytes.
  if (threshold.size() + 6 > kMaxLegendWordBytes) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, thresholdDb,
                                   std::chars_format::general, 6).ptr;
    threshold.assign(text, end);
  }
  plan.words_[kMatchedPen - 1] = "RL>=" + threshold + "dB";
  plan.words_[kMismatchedPen - 1] = "RL<" + threshold + "dB";
  fillUnused(plan.words_);
  return plan;
}

int PenPlan::penFor(double frequencyHz, std::complex<double> reflection) const {
  switch (rule_) {
    case Rule::EqualBands: {
      if (!(bandWidthHz_ > 0.0)) return 1;
      const double band = std::floor((frequencyHz - firstHz_) / bandWidthHz_);
      return 1 + static_cast<int>(std::clamp(band, 0.0, static_cast<double>(bandCount_ - 1)));
    }
    case Rule::Edges: {
      const auto above = std::upper_bound(edgesHz_.begin(), edgesHz_.end(), frequencyHz);
      return 1 + static_cast<int>(above - edgesHz_.begin());
    }
    case Rule::ReturnLoss: {
      const double returnLossDb = -20.0 * std::log10(std::abs(reflection));
      return returnLossDb >= thresholdDb_ ? kMatchedPen : kMismatchedPen;
    }
  }
  return 1;
}

}  // namespace zchart::touchstone
