/*
 * Settles each marker at the first record that decides it and keeps that outcome. add() brackets a
 * marker between the previous record and the current one, so it relies on rising frequencies;
 * finish() decides what needs the end of the sweep: stop markers, and those the sweep never
 * reached.
 */
#include "touchstone/marker_sampler.h"

#include <utility>

namespace zchart::touchstone {

MarkerSampler::MarkerSampler(std::vector<MarkerFrequency> markers)
    : markers_(std::move(markers)), outcomes_(markers_.size()) {}

MarkerOutcome MarkerSampler::exactly(const Record& record) {
  if (!record.usable) return {std::nullopt, MarkerRefusal{MarkerRefusal::Reason::NoValue, 0, 0, record.frequencyHz}};
  return {MarkerSample{record.frequencyHz, record.reflection, record.reference}, std::nullopt};
}

void MarkerSampler::resolve(std::size_t marker, MarkerOutcome outcome) {
  if (!outcomes_[marker]) outcomes_[marker] = std::move(outcome);
}

void MarkerSampler::add(double frequencyHz, std::complex<double> reflection, std::complex<double> reference,
                        bool usable) {
  const Record record{frequencyHz, reflection, reference, usable};
  if (!first_) first_ = record;
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    if (outcomes_[i]) continue;
    const MarkerFrequency& marker = markers_[i];
    if (marker.kind == MarkerFrequency::Kind::Start) {
      resolve(i, exactly(record));
    } else if (marker.kind == MarkerFrequency::Kind::Hertz) {
      if (marker.hertz == frequencyHz) {
        resolve(i, exactly(record));
      } else if (previous_ && previous_->frequencyHz < marker.hertz && marker.hertz < frequencyHz) {
        const Record& low = *previous_;
        // Both neighbours need a value; when both lack one, the refusal names the lower frequency.
        if (!low.usable || !usable) {
          resolve(i, {std::nullopt, MarkerRefusal{MarkerRefusal::Reason::NoValue, 0, 0,
                                                  low.usable ? frequencyHz : low.frequencyHz}});
          continue;
        }
        // The strict bounds above keep the divisor positive. A marker at 2.2 GHz between 2 and 3
        // GHz has share 0.2, so reflections 0.1 and 0.6 give 0.2.
        const double share = (marker.hertz - low.frequencyHz) / (frequencyHz - low.frequencyHz);
        const auto between = [share](std::complex<double> from, std::complex<double> to) {
          return from + share * (to - from);
        };
        resolve(i, {MarkerSample{marker.hertz, between(low.reflection, reflection), between(low.reference, reference)},
                    std::nullopt});
      }
    }
  }
  // Kept even when unusable, so that no marker is interpolated across a record without a value.
  previous_ = record;
}

std::vector<MarkerOutcome> MarkerSampler::finish() const {
  std::vector<MarkerOutcome> result;
  result.reserve(markers_.size());
  // Without any record both limits are 0, and stop markers are refused as outside the sweep too.
  const double firstHz = first_ ? first_->frequencyHz : 0.0;
  const double lastHz = previous_ ? previous_->frequencyHz : 0.0;
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    if (outcomes_[i]) {
      result.push_back(*outcomes_[i]);
    } else if (markers_[i].kind == MarkerFrequency::Kind::Stop && previous_) {
      result.push_back(exactly(*previous_));
    } else {
      result.push_back({std::nullopt, MarkerRefusal{MarkerRefusal::Reason::OutsideSweep, firstHz, lastHz, 0}});
    }
  }
  return result;
}

}  // namespace zchart::touchstone
