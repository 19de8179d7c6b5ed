#ifndef ZCHART_TOUCHSTONE_TRACE_WORDS_H
#define ZCHART_TOUCHSTONE_TRACE_WORDS_H

#include <string>
#include <string_view>
#include <vector>

namespace zchart::touchstone {

struct TraceName {
  std::string path;
  int port;
};

// One legend word for each trace, such as "amp:S22": the file's base name
// without its .sNp extension, then the port's reflection. Names are cut,
// never the tag, to fit kMaxLegendWordBytes, and numbered where two words
// would be the same; blanks and bytes outside printable ASCII become '_'.
std::vector<std::string> traceWords(const std::vector<TraceName>& traces);

}  // namespace zchart::touchstone

#endif
