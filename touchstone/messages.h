#ifndef ZCHART_TOUCHSTONE_MESSAGES_H
#define ZCHART_TOUCHSTONE_MESSAGES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "touchstone/command_line.h"
#include "touchstone/conversion.h"
#include "touchstone/trace_words.h"

namespace zchart::touchstone {

// Everything zchart-touchstone says on standard error.

void reportCommandLineError(std::string_view error);
void reportUnopenableInput(const std::string& path);
// `severalTraces`: why the file is read twice.
void reportInputNotRegular(const std::string& path, bool severalTraces);
// Standard output when `outputPath` is absent.
void reportOutputIsInput(const std::optional<std::string>& outputPath);

// The warnings of each trace, the references that are not the chart's,
// and the run's failure if any; `traces` names them in the order of the
// report.
void reportChart(const std::vector<TraceName>& traces, const CommandLine& line, const ChartReport& report);

// Marker `marker` (from 0), at `frequency`, has no value on `trace`.
void reportMarkerRefusal(const TraceName& trace, std::size_t marker, const MarkerFrequency& frequency,
                         const MarkerRefusal& refusal);
// The marker table for a person, as markerTableText() writes it.
void reportMarkerTable(std::string_view table);
// `created`: whether the marker file was created before a write failed.
void reportMarkerFileFailure(const std::string& path, bool created);

}  // namespace zchart::touchstone

#endif
