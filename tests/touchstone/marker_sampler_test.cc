/*
 * Checks a sampler that takes its markers first, is then fed a sweep one point at a time in rising
 * frequency, and gives its outcomes at the end. The tests find each marker's outcome at the
 * marker's own place in the list, and look there for a sample or a refusal.
 */
#include "touchstone/marker_sampler.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace zchart::touchstone {
namespace {

using Kind = MarkerFrequency::Kind;
using Reason = MarkerRefusal::Reason;

// Frequencies of 1, 2 and 3 Hz; the one at 2 Hz has no reflection
// coefficient (a Y or Z matrix without an S matrix).
std::vector<MarkerOutcome> sampled(std::vector<MarkerFrequency> markers, bool middleUsable) {
  MarkerSampler sampler(std::move(markers));
  sampler.add(1, {0.1, 0}, {50, 0}, true);
  sampler.add(2, {0.2, 0}, {50, 0}, middleUsable);
  sampler.add(3, {0.3, 0.2}, {60, 10}, true);
  return sampler.finish();
}

TEST(MarkerSampler, RefusesAMarkerBesideOrOnAFrequencyWithoutAValue) {
  // Both 1.5 and 2.5 Hz have the unusable point at 2 Hz as a neighbour, so all three refusals name
  // 2 Hz; the start marker needs only the point at 1 Hz.
  const auto outcomes = sampled({{Kind::Hertz, 1.5}, {Kind::Hertz, 2}, {Kind::Hertz, 2.5}, {Kind::Start, 0}}, false);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(outcomes[i].refusal);
    EXPECT_EQ(outcomes[i].refusal->reason, Reason::NoValue);
    EXPECT_EQ(outcomes[i].refusal->atHz, 2);
  }
  ASSERT_TRUE(outcomes[3].sample);
  EXPECT_EQ(outcomes[3].sample->reflection, std::complex<double>(0.1, 0));
}

TEST(MarkerSampler, TakesTheReferenceOnTheSameLineAsTheCoefficient) {
  const auto outcomes = sampled({{Kind::Hertz, 2.25}, {Kind::Stop, 0}}, true);
  ASSERT_TRUE(outcomes[0].sample);
  EXPECT_EQ(outcomes[0].sample->frequencyHz, 2.25);
  // A quarter of the way from 2 to 3 Hz: 0.2 + 0.25 * 0.1 = 0.225, and for the reference 50 + 0.25
  // * 10 = 52.5.
  EXPECT_EQ(outcomes[0].sample->reflection, std::complex<double>(0.225, 0.05));
  EXPECT_EQ(outcomes[0].sample->reference, std::complex<double>(52.5, 2.5));
  ASSERT_TRUE(outcomes[1].sample);
  EXPECT_EQ(outcomes[1].sample->reference, std::complex<double>(60, 10));
}

TEST(MarkerSampler, AnEmptySweepHasNoStartNorStop) {
  MarkerSampler sampler({{Kind::Start, 0}, {Kind::Stop, 0}});
  for (const MarkerOutcome& outcome : sampler.finish()) {
    ASSERT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.refusal->reason, Reason::OutsideSweep);
  }
}

}  // namespace
}  // namespace zchart::touchstone
