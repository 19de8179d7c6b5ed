/*
 * Decides which pen draws a point and what the legend says for each pen. The four factories each
 * fix a rule and fill the words: bands taken from the sweep, bands at given edges, a return loss
 * threshold, or one pen throughout. Band edges are rounded first, and the same rounded values go
 * into both the words and innerEdgesHz_, so the legend agrees with the limits that are kept.
 * Unused pens get "-" as their word.
 */
#include "touchstone/pen_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace zchart::touchstone {

namespace {

// Digits tried for the edges of a sweep's bands, from the fewest.
constexpr int kFewestEdgeDigits = 3;
constexpr int kMostEdgeDigits = 9;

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

bool ascending(const std::vector<BandEdge>& edges) {
  for (std::size_t i = 1; i < edges.size(); ++i) {
    // Negated so that equal edges, which rounding can produce, and NaN both fail.
    if (!(edges[i].hertz > edges[i - 1].hertz)) return false;
  }
  return true;
}

bool wordsFit(const std::array<std::string, kPenCount>& words) {
  return std::all_of(words.begin(), words.end(),
                     [](const std::string& word) { return word.size() <= kMaxLegendWordBytes; });
}

// The edges of `bands` bands from the first to the last frequency with
// `digits` significant digits, or nullopt when they do not stay apart or
// any moves by more than a tenth of the band below it (above it, for the
// first) while `close` holds.
std::optional<std::vector<BandEdge>> sweepEdges(const SweepShape& sweep, int bands, int digits,
                                                bool close = true) {
  std::vector<double> ideal;
  const double ratio = sweep.lastHz / sweep.firstHz;
  for (int band = 0; band <= bands; ++band) {
    const double share = static_cast<double>(band) / bands;
    // The outer edges are taken directly, free of rounding from pow(). From 1 to 4 GHz, two bands
    // meet at 2 GHz on a logarithmic sweep and at 2.5 GHz on a linear one.
    ideal.push_back(band == 0       ? sweep.firstHz
                    : band == bands ? sweep.lastHz
                    : sweep.logarithmic ? sweep.firstHz * std::pow(ratio, share)
                                        : sweep.firstHz + (sweep.lastHz - sweep.firstHz) * share);
  }
  std::vector<BandEdge> edges;
  for (int band = 0; band <= bands; ++band) {
    // The outer edges are rounded outwards, so that the first and last frequencies stay inside the
    // bands.
    const Rounding rounding = band == 0 ? Rounding::Down : band == bands ? Rounding::Up : Rounding::Nearest;
    const auto index = static_cast<std::size_t>(band);
    edges.push_back(roundEdge(ideal[index], digits, rounding));
    const double width = band == 0 ? ideal[1] - ideal[0] : ideal[index] - ideal[index - 1];
    // With bands 50 MHz wide, an edge may move by 5 MHz; beyond that this number of digits is
    // given up and the caller tries one more.
    if (close && std::fabs(edges.back().hertz - ideal[index]) > 0.1 * width) return std::nullopt;
  }
  if (!ascending(edges)) return std::nullopt;
  return edges;
}

}  // namespace

PenPlan PenPlan::sweepBands(const SweepShape& sweep) {
  PenPlan plan;
  plan.rule_ = Rule::Edges;
  // A sweep of a single frequency has no width to divide, so the first trace pen gets that
  // frequency as its word.
  if (!(sweep.lastHz > sweep.firstHz)) {
    plan.words_[kFirstTracePen - 1] =
        sweep.firstHz > 0.0 ? edgeWord(roundEdge(sweep.firstHz, kBandEdgeDigits, Rounding::Nearest))
                            : "0Hz";
    fillUnused(plan.words_);
    return plan;
  }
  // There are never more bands than points: a sweep of 3 points gets at most 3.
  const int bands = static_cast<int>(std::min<std::uint64_t>(kTracePenCount, sweep.count));
  std::optional<std::vector<BandEdge>> edges;
  for (int digits = kFewestEdgeDigits; digits <= kMostEdgeDigits && !edges; ++digits) {
    edges = sweepEdges(sweep, bands, digits);
    if (edges) {
      std::array<std::string, kPenCount> words;
      for (std::size_t band = 0; band + 1 < edges->size(); ++band) {
        // These words are only measured for length; the plan's own are made once the edges are
        // settled.
        words[band] = bandWord((*edges)[band], (*edges)[band + 1]);
      }
      if (!wordsFit(words)) edges.reset();
    }
  }
  // A span too narrow for its bands' edges to stay apart is one band, from
  // below its first frequency to above its last.
  if (!edges) edges = sweepEdges(sweep, 1, kFewestEdgeDigits, false);
  for (std::size_t band = 0; band + 1 < edges->size(); ++band) {
    plan.words_[band + kFirstTracePen - 1] = bandWord((*edges)[band], (*edges)[band + 1]);
    // Only the limits between bands are kept: 4 bands have 5 edges, 3 of them inner.
    if (band > 0) plan.innerEdgesHz_.push_back((*edges)[band].hertz);
  }
  fillUnused(plan.words_);
  return plan;
}

// At least one edge is required, and n edges make n + 1 bands, each needing a trace pen. Edges at
// 1 and 2 GHz give one band below 1, one between them and one from 2 upwards.
PenPlan PenPlan::bandEdges(const std::vector<double>& edgesHz) {
  PenPlan plan;
  plan.rule_ = Rule::Edges;
  // Fewer digits only for edges too far apart to share a word otherwise.
  for (int digits = kBandEdgeDigits; digits >= kFewestEdgeDigits; --digits) {
    std::vector<BandEdge> edges;
    for (const double edge : edgesHz) edges.push_back(roundEdge(edge, digits, Rounding::Nearest));
    std::array<std::string, kPenCount> words;
    const std::size_t count = edges.size();
    words[kFirstTracePen - 1] = belowWord(edges[0]);
    for (std::size_t band = 1; band < count; ++band) {
      words[kFirstTracePen - 1 + band] = bandWord(edges[band - 1], edges[band]);
    }
    words[kFirstTracePen - 1 + count] = fromWord(edges[count - 1]);
    // At the fewest digits a word over the length limit is accepted, but edges that do not ascend
    // are not.
    if (ascending(edges) && (wordsFit(words) || digits == kFewestEdgeDigits)) {
      plan.words_ = std::move(words);
      for (const BandEdge& edge : edges) plan.innerEdgesHz_.push_back(edge.hertz);
      break;
    }
  }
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
    // Shortens only the legend: 13.979400086720377 becomes 13.9794, while thresholdDb_ keeps the
    // full value for the comparison.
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

// Pens count from 1 and the words from 0, so `pen` must lie between 1 and kPenCount.
PenPlan PenPlan::singlePen(int pen, std::string word) {
  PenPlan plan;
  plan.rule_ = Rule::Single;
  plan.pen_ = pen;
  plan.words_[static_cast<std::size_t>(pen - 1)] = std::move(word);
  fillUnused(plan.words_);
  return plan;
}

int PenPlan::penByRule(std::complex<double> reflection) const {
  switch (rule_) {
    case Rule::Edges: break;
    case Rule::ReturnLoss: {
      // A magnitude of 0.1 is 20 dB and matches a 10 dB threshold; 0.5 is 6.02 dB and does not. A
      // magnitude of 0 gives infinity, which counts as matched.
      const double returnLossDb = -20.0 * std::log10(std::abs(reflection));
      return returnLossDb >= thresholdDb_ ? kMatchedPen : kMismatchedPen;
    }
    case Rule::Single: return pen_;
  }
  return kFirstTracePen;
}

}  // namespace zchart::touchstone
