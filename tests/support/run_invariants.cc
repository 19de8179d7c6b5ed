/*
 * Checks a finished run's output and describes the first breach it finds. The plot view shrinks
 * from the front: the expected frame is stripped, then each CR LF line is cut off and matched as a
 * legend record until eight have passed, and as a mark record afterwards. Marks are counted on the
 * way, because a status 0 console must show as many dots.
 */
#include "support/run_invariants.h"

#include <cstddef>
#include <string>

namespace zchart {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// An optional minus, then digits without a leading zero.
bool consumeInteger(std::string_view& text) {
  // A refusal can leave the minus already taken, so callers must give up on false. "0" and "-0"
  // pass, "07" does not.
  consume(text, "-");
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || (digits > 1 && text[0] == '0')) return false;
  text.remove_prefix(digits);
  return true;
}

bool isLegendWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte != 0 && byte != 0x03 && byte != 0x1B && byte != ' ' && !(byte >= 0x09 && byte <= 0x0D);
}

bool isLegendRecord(std::string_view line, int entry) {
  const bool left = entry <= 4;
  // Entries 1 to 4 get rows -110 to -140 on the left; entry 5 starts the right column at -60 - 50,
  // which is -110 again.
  const int row = (left ? -100 : -60) - 10 * entry;
  if (!consume(line, left ? "PU-100," : "PU0,") || !consume(line, std::to_string(row)) ||
      !consume(line, ";SP" + std::to_string(entry) + ";ER2,2;LB    ") || !line.ends_with("\x03;")) {
    return false;
  }
  // Drops the 0x03 and the semicolon, leaving the legend word, which may be empty.
  line.remove_suffix(2);
  if (line.size() > 79) return false;
  for (const char c : line) {
    if (!isLegendWordByte(c)) return false;
  }
  return true;
}

bool isMarkRecord(std::string_view line) {
  return consume(line, "SP") && consumeInteger(line) && consume(line, ";PU") &&
         consumeInteger(line) && consume(line, ",") && consumeInteger(line) &&
         consume(line, ";ER2,2") && line.empty();
}

}  // namespace

std::string checkRunInvariants(int status, std::string_view plot, std::string_view console,
                               std::string_view expectedFrame) {
  if (status != 0 && status != 1 && status != 255) return "exit status " + std::to_string(status);
  if (status == 255) return {};  // the plot file is known to be incomplete
  if (!consume(plot, expectedFrame)) return "the plot file does not begin with the chart frame";

  int legendRecords = 0;
  std::size_t marks = 0;
  while (!plot.empty()) {
    const std::size_t end = plot.find(kLineEnd);
    if (end == std::string_view::npos) return "an incomplete last line";
    const std::string_view line = plot.substr(0, end);
    plot.remove_prefix(end + kLineEnd.size());
    if (legendRecords < 8) {
      if (!isLegendRecord(line, legendRecords + 1)) {
        return "not legend record " + std::to_string(legendRecords + 1) + ": " + std::string(line);
      }
      ++legendRecords;
    } else if (isMarkRecord(line)) {
      ++marks;
    } else {
      return "not a mark record: " + std::string(line);
    }
  }
  // A run with status 1 may stop early, so fewer than eight legend records pass there. Without
  // marks, the status 0 console has two blanks before "Fine".
  if (status == 0) {
    if (legendRecords != 8) return "a complete run without the whole legend";
    const std::string expected = "ZCHART " + std::string(marks, '.') + " Fine\n";
    if (console != expected) return "console \"" + std::string(console) + "\" after " + std::to_string(marks) + " marks";
  }
  return {};
}

}  // namespace zchart
