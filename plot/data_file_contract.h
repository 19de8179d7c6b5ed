#ifndef ZCHART_PLOT_DATA_FILE_CONTRACT_H
#define ZCHART_PLOT_DATA_FILE_CONTRACT_H

#include <optional>
#include <string_view>

#include "input/data_file_format.h"

// What a data file must hold for zchart to plot all of it, for zchart
// itself and for programs that write data files: the reader's and the
// plot writer's own rules, linked, not restated.
namespace zchart::data_file {

// Whether zchart takes `word` whole as a legend word and writes it into
// its legend record: 1 to kMaxLegendWordLength bytes, none that ends a
// word, none that the legend record cannot carry.
bool isLegendWord(std::string_view word);

// The single-precision value zchart reads from `number`, the whole text of
// one real number of the data file; nullopt when zchart reads no number
// there, or one that ends before the text does (INF and NAN are not taken).
std::optional<float> valueAsRead(std::string_view number);

// Whether zchart places a mark for realPart + j·imaginaryPart against
// `referenceImpedance`: whether its mapping has a reflection coefficient
// for the point.
bool hasReflectionCoefficient(float referenceImpedance, float realPart, float imaginaryPart);

// The largest resistance that zchart places where it places an open circuit
// (the reflection coefficient 1, the chart's right end) against
// `referenceImpedance`; nullopt when none does.
std::optional<float> openCircuitResistance(float referenceImpedance);

}  // namespace zchart::data_file

#endif
