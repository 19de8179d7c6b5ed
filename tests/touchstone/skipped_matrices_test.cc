#include "touchstone/touchstone_reader.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <optional>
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

// Records after a first one at 1 GHz, sound and faulty, for readings of
// every kind to agree on.
const std::string kTwoPortHeader = "# GHz S RI R 50\n1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n";
const std::vector<std::string> kTwoPortRecords = {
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
    "2 0.1 0.2 " + std::string(255, '0') + "1 0.4 0.5 0.6 0.7 0.8\n",
    "2 0.1 0.2 " + std::string(256, '0') + "1 0.4 0.5 0.6 0.7 0.8\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 " + std::string(256, '0') + "1\n",
    "\n\n   2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n  1 1 2 3 4 5 6 7 8\n",
    "2x 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n",
    "2e0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 3 1 2 3 4 5 6 7 8\n2 1 2 3 4 5 6 7 8\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n2 1 2 3 4 5 6 7\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n! c\n  1.5 1 2 3 4 5 6 7 8\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n 12345678901234567 1 2 3 4 5 6 7 8\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 1e0001\n",
    "2 1 2 3 4 5 6 7 8\n1 0.5 0.2 130 0.1\n1.5 0.5 0.2 130 0.1\n",
    "2 1 2 3 4 5 6 7 8\n1 0.5 0.2 130 0.1 7 7 7 7\n",
    "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\r\n\r\n3 1 2 3 4 5 6 7 8\r\n",
    "2\t0.1\t0.2 0.3 0.4 0.5 0.6 0.7\t0.8\n\n\n3 1 2 3 4 5 6 7 8 \n",
    "2 -1.5e+002 2e-0001 0.3 0.4 0.5 0.6 0.12345678901234567 1e-400\n",
    "2 1 2 3 4 5 6 7 8 !\n3 1 2 3 4 5 6 7 8\n4 1 2 3 4 5 6 7 8\n",
    "2 1 2 3 4 5 6 7 8\x1a\n3 1 2 3 4 5 6 7 8\n",
};

// A reading for the frequencies alone checks each number as the whole
// reading does, wherever the blocks of the input end: read one byte at a
// time, no record lies in a block, so that reading is the reference of the
// records read straight from it.
TEST(SkippedMatrices, FindTheSameFrequenciesAndFaults) {
  for (const std::string& records : kTwoPortRecords) {
    const std::string text = kTwoPortHeader + records;
    const std::string reference = readFrequencies(text, false, 1);
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
      EXPECT_EQ(readFrequencies(text, true, pieceSize), reference) << records << " in pieces of " << pieceSize;
      EXPECT_EQ(readFrequencies(text, false, pieceSize), reference) << records << " in pieces of " << pieceSize;
    }
  }
}

// Each frequency and the diagonal element of `port` of a two-port file, read
// alone, following a checked reading or not, and the problem that ends the
// reading, as text.
std::string readDiagonal(const std::string& text, std::size_t port, bool followsChecked, std::size_t pieceSize,
                         bool withProblem = true) {
  zchart::MemorySource source(text, pieceSize);
  TouchstoneReader reader(source, 2);
  if (reader.readHeader()) return "no header";
  reader.readDiagonalOnly(port);
  if (followsChecked) reader.followCheckedReading();
  std::string seen;
  for (;;) {
    const RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) return seen;
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      return withProblem ? seen + std::to_string(outcome.problem.position.line) + ":" +
                               std::to_string(outcome.problem.position.column) + ": " + outcome.problem.message
                         : seen;
    }
    const std::complex<double> element = outcome.record.matrix[3 * port];
    seen += std::to_string(outcome.record.frequencyHz) + " " + std::to_string(element.real()) + " " +
            std::to_string(element.imag()) + "\n";
  }
}

// A reading that follows a checked one finds the same records in every
// file that reading accepts; in one it refuses, the same records before
// the fault (and the caller, holding it to the first by their digests,
// takes the rest for a change of the file).
TEST(SkippedMatrices, AReadingThatFollowsACheckedOneFindsTheSameRecords) {
  for (const std::string& records : kTwoPortRecords) {
    const std::string text = kTwoPortHeader + records;
    for (std::size_t port = 0; port < 2; ++port) {
      const std::string reference = readDiagonal(text, port, false, 1);
      const bool sound = readFrequencies(text, false, 1).find(':') == std::string::npos;
      const std::string before = readDiagonal(text, port, false, 1, false);
      for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
        const std::string following = readDiagonal(text, port, true, pieceSize);
        if (sound) {
          EXPECT_EQ(following, reference) << records << " port " << port << " in pieces of " << pieceSize;
        } else {
          EXPECT_EQ(following.substr(0, before.size()), before) << records << " port " << port << " in pieces of "
                                                                 << pieceSize;
        }
      }
    }
  }
}

// Every record of a two-port file, read one by one or in runs, for the
// frequencies alone or with the diagonal element of `port`, and what ends
// the reading, as text.
std::string readRecords(const std::string& text, std::optional<std::size_t> port, bool followsChecked, bool inRuns,
                        std::size_t pieceSize) {
  zchart::MemorySource source(text, pieceSize);
  TouchstoneReader reader(source, 2);
  if (reader.readHeader()) return "no header";
  if (port) {
    reader.readDiagonalOnly(*port);
  } else {
    reader.skipMatrices();
  }
  if (followsChecked) reader.followCheckedReading();
  std::string seen;
  const auto note = [&](double frequencyHz, std::complex<double> element) {
    char line[96];
    if (port) {
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", frequencyHz, element.real(), element.imag());
    } else {
      std::snprintf(line, sizeof line, "%.17g\n", frequencyHz);
    }
    seen += line;
  };
  RecordOutcome outcome = reader.readRecord();
  while (outcome.kind == RecordOutcome::Kind::Record) {
    note(outcome.record.frequencyHz, port ? outcome.record.matrix[3 * *port] : std::complex<double>());
    if (!inRuns) {
      outcome = reader.readRecord();
      continue;
    }
    RecordRun run;
    do {
      outcome = reader.readRun(run);
      EXPECT_LE(run.count, RecordRun::kCapacity);
      for (std::size_t i = 0; i < run.count; ++i) note(run.frequencyHz[i], run.diagonal[i]);
    } while (outcome.kind == RecordOutcome::Kind::Record);
  }
  if (outcome.kind == RecordOutcome::Kind::Failure) {
    seen += std::to_string(outcome.problem.position.line) + ":" + std::to_string(outcome.problem.position.column) +
            ": " + outcome.problem.message + "\n";
  }
  if (const auto& repeated = reader.firstRepeatedFrequency()) {
    seen += "repeated " + std::to_string(reader.repeatedFrequencyCount()) + " from " + std::to_string(repeated->line) +
            ":" + std::to_string(repeated->column) + "\n";
  }
  return seen + "later option lines " + std::to_string(reader.laterOptionLineCount());
}

// Sound records before each of kTwoPortRecords, so that what they hold
// falls at the start, the middle and the end of a run.
// Each record is followed by `after`.
std::string recordsBefore(std::size_t count, const std::string& after = "") {
  std::string records;
  for (std::size_t i = 1; i <= count; ++i) {
    records += "0." + std::to_string(1000 + i).substr(1) + " 0." + std::to_string(i % 10) + " -0.25 3 4 5 6 7 0.8\n" +
               after;
  }
  return records;
}

// A run of records is what as many readRecord() calls give: the same
// frequencies and elements, the same fault at the same place after the
// records before it, whatever follows a record (comments, port impedances,
// noise data, a repeated or falling frequency) and wherever blocks end.
TEST(SkippedMatrices, ARunOfRecordsIsTheRecordsReadOneByOne) {
  std::vector<std::string> files;
  for (const std::size_t before : {std::size_t{0}, std::size_t{62}, std::size_t{63}, std::size_t{64}, std::size_t{130}}) {
    const std::string head = "# GHz S RI R 50\n" + recordsBefore(before) + "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n";
    for (const std::string& records : kTwoPortRecords) files.push_back(head + records);
    files.push_back(head + "2 1 2 3 4 5 6 7 8\n2 -1 -2 3 4 5 6 7 8\n3 1 2 3 4 5 6 7 8\n2.5 1 2 3 4 5 6 7 8\n");
    files.push_back(head + "2 1 2 3 4 5 6 7 8\n1e300 1 2 3 4 5 6 7 8\n3 1 2 3 4 5 6 7 8\n");
    files.push_back(head + "2 1 2 3 4 5 6 7 8\n# MHz S MA R 50\n3 1 2 3 4 5 6 7 8\n");
    const std::string portImpedances = "! Port Impedance 50 0 25 1\n";
    files.push_back("# GHz S MA R 50\n" + recordsBefore(before, portImpedances) + "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n" +
                    portImpedances + "2 1 2 3 4 5 6 7 8\n" + portImpedances);
    files.push_back("# GHz S MA R 50\n" + recordsBefore(before, portImpedances) + "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n" +
                    "2 1 2 3 4 5 6 7 8\n" + portImpedances);
    files.push_back("# GHz S DB R 50\n" + recordsBefore(before) +
                    "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n! Port Impedance 50 0 25 1\n2 1 2 3 4 5 6 7 8\n");
    files.push_back("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                    "[Number of Frequencies] " + std::to_string(before + 3) + "\n[Network Data]\n" +
                    recordsBefore(before) + "1 0.1 0.2\n 0.3 0.4 0.5 0.6\n0.7 0.8\n2 1 2 3 4 5 6 7 8\n"
                    "3 1 2 3 4 5 6 7 8 [Noise Data]\n 4 1 2 3 4\n[End]\n");
  }
  for (const std::string& file : files) {
    for (const std::optional<std::size_t> port : {std::optional<std::size_t>(), std::optional<std::size_t>(0),
                                                  std::optional<std::size_t>(1)}) {
      for (const bool followsChecked : {false, true}) {
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
          EXPECT_EQ(readRecords(file, port, followsChecked, true, pieceSize),
                    readRecords(file, port, followsChecked, false, pieceSize))
              << file << " port " << port.value_or(9) << (followsChecked ? " following" : "") << " in pieces of "
              << pieceSize;
        }
      }
    }
  }
}

// The diagonal element of `port` at every frequency, read alone or with the whole matrix.
std::vector<std::complex<double>> diagonal(const std::string& text, std::size_t port, bool alone,
                                           std::size_t pieceSize) {
  zchart::MemorySource source(text, pieceSize);
  TouchstoneReader reader(source, 3);
  std::vector<std::complex<double>> values;
  if (reader.readHeader()) return values;
  if (alone) reader.readDiagonalOnly(port);
  const auto ports = static_cast<std::size_t>(reader.description().portCount);
  for (RecordOutcome outcome = reader.readRecord(); outcome.kind == RecordOutcome::Kind::Record;
       outcome = reader.readRecord()) {
    values.push_back(outcome.record.matrix[port * ports + port]);
  }
  return values;
}

TEST(SkippedMatrices, TheDiagonalReadAloneIsTheOneOfTheWholeMatrix) {
  const std::string head = "[Version] 2.0\n# RI\n[Number of Ports] 3\n[Number of Frequencies] 2\n";
  const std::vector<std::string> files = {
      "# MA\n1 11 10 12 0 13 0 21 0 22 20 23 0 31 0 32 0 33 30\n2 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9\n",
      head + "[Matrix Format] Lower\n[Network Data]\n1 11 1\n21 0 22 2\n31 0 32 0 33 3\n"
             "2 1 1 2 2 3 3 4 4 5 5 6 6\n",
      head + "[Matrix Format] Upper\n[Network Data]\n1 11 1 12 0 13 0\n22 2 23 0\n33 3\n"
             "2 1 1 2 2 3 3 4 4 5 5 6 6\n",
      // Numbers the quickest exact reading leaves to the general one.
      "# RI\n1 0.12345678901234567 -1.5e0002 12 0 13 0 21 0 22.000000000000000001 2e-0001 23 0 31 0 32 0 "
      "33 1e+0002\n2 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9\n",
  };
  for (const std::string& file : files) {
    for (std::size_t port = 0; port < 3; ++port) {
      const auto whole = diagonal(file, port, false, 1);
      EXPECT_EQ(whole.size(), 2u) << file;
      for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 16}) {
        EXPECT_EQ(diagonal(file, port, true, pieceSize), whole) << file << " port " << port;
        EXPECT_EQ(diagonal(file, port, false, pieceSize), whole) << file << " port " << port;
      }
    }
  }
}

}  // namespace
}  // namespace zchart::touchstone
