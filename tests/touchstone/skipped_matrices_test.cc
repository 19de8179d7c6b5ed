#include "touchstone/touchstone_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_streams.h"

namespace zchart::touchstone {
namespace {

// Every frequency and the problem that ends the reading, as text.
std::string readFrequencies(const std::string& text, bool skipMatrices, std::size_t pieceSize) {
  zchart::MemorySource source(text, pieceSize);
  TouchstoneReader reader(source, 2);
  std::string seen;
  const auto describe = [](const InputProblem& problem) {
    return std::to_string(problem.position.line) + ":" + std::to_string(problem.position.column) + ": " +
           problem.message;
  };
  if (auto problem = reader.readHeader()) return describe(*problem);
  if (skipMatrices) reader.skipMatrices();
  for (;;) {
    const RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) return seen;
    if (outcome.kind == RecordOutcome::Kind::Failure) return seen + describe(outcome.problem);
    EXPECT_EQ(outcome.record.matrix.empty(), skipMatrices);
    seen += std::to_string(outcome.record.frequencyHz) + " ";
  }
}

// A reading for the frequencies alone checks each number as the whole
// reading does, wherever the blocks of the input end.
TEST(SkippedMatrices, FindTheSameFrequenciesAndFaults) {
  const std::string header = "# GHz S RI R 50\n1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n";
  const std::vector<std::string> data = {
      "2 0.1 -0.2 +0.3 .4 5. -.6 0.7 8\n3 1 2 3 4 5 6 7 8\n",
      "2 0.1 0.2\n 0.3 0.4\n0.5 0.6 0.7 0.8\n",
      "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 ! comment\n3 1 2 3 4 5 6 7 8\n",
      "2 1e-3 2E+2 3e400 4 5 6 7 8\n",
      "2 1e-400 2 3 4 5 6 7 8\n",
      "2 0.1 0.2 0.3x 0.4 0.5 0.6 0.7 0.8\n",
      "2 0.1 0.2 1.2.3 0.4 0.5 0.6 0.7 0.8\n",
      "2 0.1 0.2 - 0.4 0.5 0.6 0.7 0.8\n",
      "2 0.1 0.2 . 0.4 0.5 0.6 0.7 0.8\n",
      "2 0.1 0.2 " + std::string(300, '0') + "1 0.4 0.5 0.6 0.7 0.8\n",
      "2 0.1\t0.2\v0.3\f0.4 0.5\r\n0.6 0.7 0.8\n",
      "2 0.1 0.2 0.3 0.4 0.5\r0.6 0.7 0.8\n",
      "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7\x1a 0.8\n",
      "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n",
      "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9\n",
      "2 0.1 0.2 0.3 # 0.5 0.6 0.7 0.8\n",
  };
  for (const std::string& records : data) {
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
      const std::string text = header + records;
      EXPECT_EQ(readFrequencies(text, true, pieceSize), readFrequencies(text, false, pieceSize))
          << records << " in pieces of " << pieceSize;
    }
  }
}

}  // namespace
}  // namespace zchart::touchstone
