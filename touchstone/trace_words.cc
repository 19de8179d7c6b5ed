/*
 * Builds legend words in two passes: each trace gets its cleaned base name plus port tag, then
 * words that occur more than once are rebuilt with their list position before the tag.
 */
#include "touchstone/trace_words.h"

#include <algorithm>

#include "io/file_streams.h"
#include "touchstone/file_name_ports.h"
#include "touchstone/pen_plan.h"

namespace zchart::touchstone {

namespace {

std::string baseName(const std::string& path) {
  if (path == zchart::kStandardStreamName) return "stdin";
  std::string name = path.substr(path.find_last_of('/') + 1);
  // A name that gives no port count keeps its extension.
  if (portCountFromFileName(name) > 0) name.erase(name.find_last_of('.'));
  for (char& c : name) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '_';
  }
  return name.empty() ? "trace" : name;
}

std::string portTag(int port) {
  const std::string number = std::to_string(port);
  // S1010 would not say which port it is.
  std::string tag(":S");
  tag.append(number);
  // Port 2 gives ":S22", port 10 gives ":S10,10".
  if (port >= 10) tag.push_back(',');
  return tag.append(number);
}

std::string fitted(const std::string& name, const std::string& tail) {
  // The tail must not exceed kMaxLegendWordBytes, or this unsigned subtraction wraps.
  const std::size_t room = kMaxLegendWordBytes - tail.size();
  return (name.size() <= room ? name : name.substr(0, room)) + tail;
}

}  // namespace

std::vector<std::string> traceWords(const std::vector<TraceName>& traces) {
  std::vector<std::string> words;
  for (const TraceName& trace : traces) words.push_back(fitted(baseName(trace.path), portTag(trace.port)));
  std::vector<std::string> distinct = words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Counting in the unchanged `words` numbers the first of equal words too: "amp:S11" at places
    // 1 and 3 becomes "amp~1:S11" and "amp~3:S11".
    if (std::count(words.begin(), words.end(), words[i]) > 1) {
      std::string tail(1, '~');
      tail.append(std::to_string(i + 1)).append(portTag(traces[i].port));
      distinct[i] = fitted(baseName(traces[i].path), tail);
    }
  }
  return distinct;
}

}  // namespace zchart::touchstone
