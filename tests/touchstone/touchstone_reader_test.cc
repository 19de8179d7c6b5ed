/*
 * Reads whole Touchstone texts held in memory and compares what comes out with tables of cases:
 * the frequencies and matrices of sound files, the exact error of faulty ones, and the reference
 * impedances given in comments. Most cases go through readAll(), which drives one TouchstoneReader
 * from readHeader() through readRecord() until the end or a fault; the Port Impedance cases run
 * the same loop themselves. These texts are read once in large pieces and once byte by byte, with
 * the same result expected. The last test goes one layer down and checks the positions that
 * TokenStream gives around line ends.
 */
#include "touchstone/touchstone_reader.h"

#include <gtest/gtest.h>

#include <complex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_end_cases.h"
#include "support/memory_streams.h"
#include "touchstone/token_stream.h"

namespace zchart::touchstone {
namespace {

using Complex = std::complex<double>;

// One record as a test keeps it. It owns its matrix, so earlier records stay comparable whatever
// the reader does with its own at the next readRecord().
struct ReadRecord {
  double frequencyHz;
  std::vector<Complex> matrix;
};

// What a reading gave up to its end or its fault. Both members can be filled: a fault in the third
// record leaves the first two in records.
struct ReadResult {
  std::vector<ReadRecord> records;
  std::string error;  // "line:column: message", empty when the file is sound
};

// Reads text to its end or first fault, handing it to the reader in pieces of pieceSize bytes.
// portCountFromName stands for what a file's name would tell; 0 is a name that tells nothing,
// which a version 1 file with data is refused for.
ReadResult readAll(const std::string& text, int portCountFromName, std::size_t pieceSize) {
  zchart::MemorySource source(text, pieceSize);
  TouchstoneReader reader(source, portCountFromName);
  ReadResult result;
  const auto describe = [](const InputProblem& problem) {
    return std::to_string(problem.position.line) + ":" + std::to_string(problem.position.column) +
           ": " + problem.message;
  };
  // The header has to be read before any record. readHeader() returns a problem only on failure,
  // and then there are no records to collect.
  if (auto problem = reader.readHeader()) {
    result.error = describe(*problem);
    return result;
  }
  // Left only through End or Failure, so a file of any length is read out and nothing is read
  // after a fault.
  for (;;) {
    const RecordOutcome outcome = reader.readRecord();
    if (outcome.kind == RecordOutcome::Kind::End) return result;
    if (outcome.kind == RecordOutcome::Kind::Failure) {
      result.error = describe(outcome.problem);
      return result;
    }
    // Built from the iterators of the reader's matrix, which copies the elements into the record's
    // own vector, row by row as the reader gives them.
    result.records.push_back(ReadRecord{outcome.record.frequencyHz,
                                        {outcome.record.matrix.begin(), outcome.record.matrix.end()}});
  }
}

// A case's rule as its test's name: "CR LF, tabs" becomes CR_LF_tabs.
std::string testName(std::string_view rule) {
  // GoogleTest takes letters, digits and underscores in a parameterised test's name and needs each
  // name to be unique within its instantiation. Two rules that differ only in punctuation would
  // collide here, so a new case needs wording that differs in its letters or digits.
  std::string name;
  for (const char c : rule) {
    // Plain ASCII ranges, so the result doesn't depend on the locale and the bytes of a UTF-8
    // character count as separators.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      // A run of other characters gives one underscore, and none at the start: "[Reference] across
      // lines" becomes Reference_across_lines. The test for an empty name also has to come first
      // because back() needs a character.
      name += '_';
    }
  }
  // Runs were already reduced to one underscore, so removing one is enough for a rule that ends in
  // punctuation.
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// A file the reader must accept. One frequency is listed for each expected record, and at least
// one is needed, since the test looks at the first record's matrix.
struct AcceptedCase {
  const char* rule;
  // Version 2 cases pass it too, equal to their [Number of Ports], although the keyword states the
  // count in the file itself.
  int portCountFromName;
  std::string text;
  // In hertz whatever unit the option line names: "3" under kHz is expected as 3e3.
  std::vector<double> frequenciesHz;
  // The first record's matrix, row by row.
  std::vector<Complex> firstMatrix;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes instead of its rule.
void PrintTo(const AcceptedCase& example, std::ostream* out) { *out << example.rule; }

class AcceptedFile : public testing::TestWithParam<AcceptedCase> {};

// Checks every frequency but only the first record's matrix, so a case about the layout of a
// matrix must put it in the first record.
TEST_P(AcceptedFile, GivesItsFrequenciesAndMatrix) {
  const AcceptedCase& example = GetParam();
  // Whole, and one byte at a time across block ends.
  for (const std::size_t pieceSize : {std::size_t{1} << 20, std::size_t{1}}) {
    const ReadResult result = readAll(example.text, example.portCountFromName, pieceSize);
    // Assertions rather than expectations: after a refused file or a wrong record count, the
    // indexing and the front() below would go past the end.
    ASSERT_EQ(result.error, "") << example.rule;
    ASSERT_EQ(result.records.size(), example.frequenciesHz.size()) << example.rule;
    for (std::size_t i = 0; i < result.records.size(); ++i) {
      // Within four units in the last place, since a frequency may be rounded when it is scaled
      // from its unit to hertz.
      EXPECT_DOUBLE_EQ(result.records[i].frequencyHz, example.frequenciesHz[i]) << example.rule;
    }
    const auto& matrix = result.records.front().matrix;
    ASSERT_EQ(matrix.size(), example.firstMatrix.size()) << example.rule;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
      // An absolute tolerance, because magnitude and angle go through sine and cosine: 0.5 at 90°
      // gives a real part near 3e-17 instead of 0, which a relative comparison would refuse.
      EXPECT_NEAR(matrix[i].real(), example.firstMatrix[i].real(), 1e-12) << example.rule << " #" << i;
      EXPECT_NEAR(matrix[i].imag(), example.firstMatrix[i].imag(), 1e-12) << example.rule << " #" << i;
    }
  }
}

const std::string kVersion2Head = "[Version] 2.0\n";

// Expected values come from the format's arithmetic. In DB, −6.0206 is 10^(−6.0206/20) = 0.5, and
// 180° makes it −0.5. Version 1 normalises: "2 1" under Z with R 75 is 75·(2 + j) = 150 + j75,
// under Y with R 50 it is (2 + j)/50 = 0.04 + j0.02, while version 2 keeps 2 + j. For two ports
// the file's second pair is N21, which lands third in the row-by-row matrix. With Lower, element
// 21 also fills place 12. In two-port version 1 data, a frequency of 1 after 2 starts the noise
// data, which adds no records.
INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedFile,
    testing::Values(
        AcceptedCase{"defaults are GHz, S, MA, R 50", 1, "#\n1 0.5 90\n", {1e9}, {{0.0, 0.5}}},
        AcceptedCase{"RI in Hz, upper case", 1, "# HZ S RI\n10 0.5 -0.25\n", {10}, {{0.5, -0.25}}},
        AcceptedCase{"MA in kHz, mixed case", 1, "# kHz s Ma\n3 2 -90\n", {3e3}, {{0.0, -2.0}}},
        AcceptedCase{"DB in MHz", 1, "# mhz S db\n4 -6.020599913279624 180\n", {4e6}, {{-0.5, 0.0}}},
        AcceptedCase{"fields in any order", 1, "# RI R 50 MHz S\n1 0.1 0.2\n", {1e6}, {{0.1, 0.2}}},
        AcceptedCase{"blanks before #, comments, CR LF, tabs", 1,
                     " \t # GHz S RI R 50 ! the analyser's words\r\n! a comment line\r\n"
                     "1\t0.1 0.2 ! trailing\r\n2 0.3 0.4\r\n",
                     {1e9, 2e9}, {{0.1, 0.2}}},
        AcceptedCase{"CR alone ends lines, in comments too", 1,
                     "! old tool\r# MHz S RI R 50 ! words\r\r1 0.1 0.2\r2 0.3 0.4\r",
                     {1e6, 2e6}, {{0.1, 0.2}}},
        AcceptedCase{"CR alone ends two-port lines before noise data", 2,
                     "# RI\r1 1 0 0 0 0 0 0 0\r2 2 0 0 0 0 0 0 0\r1 0.5 0.2 130 0.1\r",
                     {1e9, 2e9}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}},
        AcceptedCase{"only the first option line counts", 1, "# MHz RI\n# Hz MA\n1 0.5 0.5\n",
                     {1e6}, {{0.5, 0.5}}},
        AcceptedCase{"a later option line among the data is skipped", 1,
                     "# RI\n1 0.1 0\n# Hz MA\n2 0.2 0\n", {1e9, 2e9}, {{0.1, 0.0}}},
        AcceptedCase{"Ctrl-Z ends the input", 1, "# RI\n1 0.1 0\n\x1a" "2 junk\n", {1e9}, {{0.1, 0.0}}},
        AcceptedCase{"exponents and signs", 1, "# RI\n+1.5E-3 -.5e+0 5.\n", {1.5e6}, {{-0.5, 5.0}}},
        AcceptedCase{"two ports in the order N11 N21 N12 N22", 2, "# RI\n1 11 1 21 2 12 3 22 4\n",
                     {1e9}, {{11, 1}, {12, 3}, {21, 2}, {22, 4}}},
        AcceptedCase{"three ports, one matrix row a line", 3,
                     "# RI\n1 11 0 12 0 13 0\n  21 0 22 0 23 0\n  31 0 32 0 33 0\n",
                     {1e9}, {{11, 0}, {12, 0}, {13, 0}, {21, 0}, {22, 0}, {23, 0}, {31, 0}, {32, 0}, {33, 0}}},
        AcceptedCase{"four ports, four pairs a line", 4,
                     "# RI\n1 1 0 2 0 3 0 4 0\n5 0 6 0 7 0 8 0\n9 0 10 0 11 0 12 0\n13 0 14 0 15 0 16 0\n",
                     {1e9}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0},
                             {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}}},
        AcceptedCase{"version 1 Z is normalised to R", 1, "# Z RI R 75\n1 2 1\n", {1e9}, {{150, 75}}},
        AcceptedCase{"version 1 Y is normalised to R", 1, "# Y RI R 50\n1 2 1\n", {1e9}, {{0.04, 0.02}}},
        AcceptedCase{"two-port noise data ends the network data", 2,
                     "# RI\n1 1 0 0 0 0 0 0 0\n2 2 0 0 0 0 0 0 0\n1 0.5 0.2 130 0.1\n2 1 0.2 130 0.1\n",
                     {1e9, 2e9}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}},
        AcceptedCase{"version 2 Z is absolute", 1,
                     kVersion2Head + "# Z RI R 75\n[Number of Ports] 1\n[Number of Frequencies] 1\n"
                                     "[Network Data]\n1 2 1\n[End]\n",
                     {1e9}, {{2, 1}}},
        AcceptedCase{"version 2 keywords in any case, 12_21 order", 2,
                     "[VERSION] 2.1\n# RI\n[number of ports] 2\n[Two-Port Data Order] 12_21\n"
                     "[Number  of Frequencies] 1\n[NETWORK DATA]\n1 11 0 12 0 21 0 22 0\n[end]\n",
                     {1e9}, {{11, 0}, {12, 0}, {21, 0}, {22, 0}}},
        AcceptedCase{"version 2 21_12 order", 2,
                     kVersion2Head + "# RI\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                                     "[Number of Frequencies] 1\n[Network Data]\n1 11 0 21 0 12 0 22 0\n",
                     {1e9}, {{11, 0}, {12, 0}, {21, 0}, {22, 0}}},
        AcceptedCase{"[Reference] across lines", 3,
                     kVersion2Head + "# RI\n[Number of Ports] 3\n[Reference] 50 75\n 100\n"
                                     "[Number of Frequencies] 1\n[Network Data]\n"
                                     "1 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0 3 0\n",
                     {1e9}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 0}}},
        AcceptedCase{"[Matrix Format] Lower", 3,
                     kVersion2Head + "# RI\n[Number of Ports] 3\n[Number of Frequencies] 1\n"
                                     "[Matrix Format] Lower\n[Network Data]\n1 11 0\n21 0 22 0\n31 0 32 0 33 0\n",
                     {1e9}, {{11, 0}, {21, 0}, {31, 0}, {21, 0}, {22, 0}, {32, 0}, {31, 0}, {32, 0}, {33, 0}}},
        AcceptedCase{"[Matrix Format] Upper", 3,
                     kVersion2Head + "# RI\n[Number of Ports] 3\n[Number of Frequencies] 1\n"
                                     "[Matrix Format] upper\n[Network Data]\n1 11 0 12 0 13 0\n22 0 23 0\n33 0\n",
                     {1e9}, {{11, 0}, {12, 0}, {13, 0}, {12, 0}, {22, 0}, {23, 0}, {13, 0}, {23, 0}, {33, 0}}},
        AcceptedCase{"version 2 noise data up to [End] is skipped", 2,
                     kVersion2Head + "# RI\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                                     "[Number of Frequencies] 1\n[Number of Noise Frequencies] 1\n"
                                     "[Network Data]\n1 1 0 0 0 0 0 0 0\n[Noise Data]\n1 0.5 0.2 130 0.1\n[End]\n"
                                     "anything after the end\n",
                     {1e9}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}},
        AcceptedCase{"[Begin Information] is skipped", 1,
                     kVersion2Head + "# RI\n[Number of Ports] 1\n[Begin Information]\n[Anything] 1 2\n"
                                     "[End Information]\n[Number of Frequencies] 1\n[Network Data]\n1 0.5 0\n[End]\n",
                     {1e9}, {{0.5, 0}}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return testName(info.param.rule); });

// A file the reader must refuse. The error is compared in full, so rewording a message in the
// reader means changing its cases here.
struct RefusedCase {
  const char* rule;
  int portCountFromName;
  std::string text;
  std::string error;
};

void PrintTo(const RefusedCase& example, std::ostream* out) { *out << example.rule; }

class RefusedFile : public testing::TestWithParam<RefusedCase> {};

// Only the error is compared; records read before the fault are not looked at. A file wrongly
// accepted also fails, because its error is empty.
TEST_P(RefusedFile, SaysWhereAndWhatWasExpected) {
  const RefusedCase& example = GetParam();
  for (const std::size_t pieceSize : {std::size_t{1} << 20, std::size_t{1}}) {
    // The same line and column must come out when each byte is a piece of its own, so a position
    // can't depend on where a piece of the input starts.
    EXPECT_EQ(readAll(example.text, example.portCountFromName, pieceSize).error, example.error)
        << example.text;
  }
}

const std::string kTwoPortHead =
    kVersion2Head + "# RI\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n";

// The position tells which check speaks. A version 1 record is counted by the line, so a short one
// is reported at its start, 2:1; a version 2 record may run over lines, so a short one is noticed
// only at the end of the file, 7:1. 1e300 GHz would be 1e309 Hz, above the largest double. A
// falling frequency is an error for one port, but for two ports it may begin noise data: that
// first line may hold 5 numbers or 9, and later noise lines only 5.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedFile,
    testing::Values(
        RefusedCase{"a comma in a number", 1, "# RI\n1 0,5 0\n", "2:3: expected a number, found \"0,5\""},
        RefusedCase{"CR alone ends lines", 1, "! c\r# RI\r\r1 0,5 0\r", "4:3: expected a number, found \"0,5\""},
        RefusedCase{"CR LF ends one line", 1, "# RI\r\n1 0,5 0\r\n", "2:3: expected a number, found \"0,5\""},
        RefusedCase{"inf is no number", 1, "# RI\n1 inf 0\n", "2:3: expected a number, found \"inf\""},
        RefusedCase{"a record cut short", 1, "# RI\n1 0.5\n",
                    "2:1: expected 3 numbers on the line, a 1-port record of a version 1 file, found 2"},
        RefusedCase{"a two-port record over two lines", 2, "# RI\n1 1 0 0 0\n0 0 0 0\n",
                    "2:1: expected 9 numbers on the line, a 2-port record of a version 1 file, found 5"},
        RefusedCase{"a version 2 record cut short", 1,
                    "[Version] 2.0\n# RI\n[Number of Ports] 1\n[Number of Frequencies] 1\n[Network Data]\n1 0.5\n",
                    "7:1: expected a number, found the end of the file"},
        RefusedCase{"frequencies out of order", 1, "# RI\n2 0 0\n1 0 0\n",
                    "3:1: expected a frequency above the previous one, 2, found 1"},
        RefusedCase{"a negative frequency", 1, "# RI\n-1 0 0\n", "2:1: expected a frequency not below 0, found -1"},
        RefusedCase{"a frequency beyond double range in hertz", 1, "# GHz RI\n1e300 0 0\n",
                    "2:1: expected a frequency below 1.8e308 Hz, found 1e+300 GHz"},
        RefusedCase{"a word after a record", 1, "# RI\n1 0 0 junk\n", "2:7: expected a frequency, found \"junk\""},
        RefusedCase{"an unknown option", 1, "# GHz S XX\n",
                    "1:9: expected an option: Hz, kHz, MHz, GHz, S, Y, Z, DB, MA, RI or R, "
                    "found \"XX\""},
        RefusedCase{"H parameters", 1, "# H RI\n",
                    "1:3: expected S, Y or Z parameters (G and H give no port impedance), "
                    "found \"H\""},
        RefusedCase{"G parameters in lower case", 1, "  # g\n",
                    "1:5: expected S, Y or Z parameters (G and H give no port impedance), "
                    "found \"g\""},
        RefusedCase{"R without a value", 1, "# R\n1 0 0\n",
                    "1:4: expected a reference resistance after R, found the end of the line"},
        RefusedCase{"a negative R", 1, "# R -5\n",
                    "1:5: expected a positive reference resistance after R, found \"-5\""},
        RefusedCase{"nothing but a comment", 1, "! nothing but a comment\n",
                    "2:1: expected the option line, found the end of the file"},
        RefusedCase{"data before the option line", 1, "2 0.5 0\n", "1:1: expected the option line, found \"2\""},
        RefusedCase{"data after comments before the option line", 1, "! data first\n\n  1 0.5 0\n# RI\n",
                    "3:3: expected the option line, found \"1\""},
        RefusedCase{"a keyword before the option line", 1, "[Number of Ports] 1\n",
                    "1:1: expected the option line, found [Number of Ports]"},
        RefusedCase{"Ctrl-Z before the option line", 1, "\x1a# RI\n",
                    "1:1: expected the option line, found the end of the file"},
        RefusedCase{"no network data", 1, "# RI\n", "2:1: expected network data, found the end of the file"},
        RefusedCase{"no port count for version 1", 0, "# RI\n1 0 0\n",
                    "2:1: expected a file name ending in .sNp, or --ports N, to tell "
                    "the number of ports of a version 1 file"},
        RefusedCase{"a keyword in a version 1 file", 1, "# RI\n[Number of Ports] 1\n",
                    "2:1: expected an option line or network data ([Version] must come first in a "
                    "file with keywords), found [Number of Ports]"},
        RefusedCase{"an unknown version", 1, "[Version] 3.0\n",
                    "1:11: expected the version number 2.0 or 2.1 after [Version], "
                    "found \"3.0\""},
        RefusedCase{"a keyword without its bracket", 1, "[Version] 2.0\n[Network Data\n",
                    "2:1: expected a keyword in [...], found \"[\" without \"]\""},
        RefusedCase{"no [Number of Ports] first", 1, kVersion2Head + "[Number of Frequencies] 1\n[Network Data]\n",
                    "3:1: expected [Number of Ports] first"},
        RefusedCase{"no [Two-Port Data Order] for 2 ports", 2,
                    kVersion2Head + "[Number of Ports] 2\n[Number of Frequencies] 1\n[Network Data]\n",
                    "4:1: expected [Two-Port Data Order] for a 2-port file"},
        RefusedCase{"no [Number of Frequencies] first", 1, kVersion2Head + "[Number of Ports] 1\n[Network Data]\n",
                    "3:1: expected [Number of Frequencies] first"},
        RefusedCase{"[Reference] before [Number of Ports]", 1, kVersion2Head + "[Reference] 50\n",
                    "2:1: expected [Number of Ports] before [Reference], found [Reference]"},
        RefusedCase{"a second [Number of Ports]", 1,
                    kVersion2Head + "[Number of Ports] 1\n[Reference] 50\n[Number of Ports] 2\n",
                    "4:1: expected one [Number of Ports], found [Number of Ports]"},
        RefusedCase{"a reference of zero", 1, kVersion2Head + "[Number of Ports] 1\n[Reference] 0\n",
                    "3:13: expected 1 positive reference impedances after [Reference], found \"0\""},
        RefusedCase{"an unknown [Matrix Format]", 1, kVersion2Head + "[Number of Ports] 1\n[Matrix Format] Diagonal\n",
                    "3:17: expected Full, Lower or Upper after [Matrix Format], found \"Diagonal\""},
        RefusedCase{"mixed-mode data", 4, kVersion2Head + "[Number of Ports] 4\n[Mixed-Mode Order] D2,1 C2,1\n",
                    "3:1: expected single-ended data (mixed-mode data gives no port impedance here), "
                    "found [Mixed-Mode Order]"},
        RefusedCase{"data before [Network Data]", 1, kVersion2Head + "1 0 0\n",
                    "2:1: expected a keyword or an option line before [Network Data], found \"1\""},
        RefusedCase{"a first frequency below 0, after blank lines", 1, kTwoPortHead + "\n  -1 0 0\n2 0 0\n",
                    "7:3: expected a frequency not below 0, found -1"},
        RefusedCase{"fewer frequencies than said", 1, kTwoPortHead + "1 0 0\n[End]\n",
                    "7:1: expected 2 frequencies as [Number of Frequencies] says, found 1"},
        RefusedCase{"a keyword among the data", 1, kTwoPortHead + "1 0 0\n[Reference] 50\n",
                    "7:1: expected a frequency, [Noise Data] or [End], found [Reference]"},
        RefusedCase{"a port count that is no number", 1, kVersion2Head + "[Number of Ports] x\n",
                    "2:19: expected a whole number after [Number of Ports], found \"x\""},
        RefusedCase{"a first noise line of the wrong length", 2,
                    "# RI\n1 1 0 0 0 0 0 0 0\n2 1 0 0 0 0 0 0 0\n1 1 0 0 0 0 0\n",
                    "4:1: expected noise parameters, 5 numbers on a line, or network data, 9, found 7"},
        RefusedCase{"a later noise line of the wrong length", 2,
                    "# RI\n1 1 0 0 0 0 0 0 0\n2 1 0 0 0 0 0 0 0\n1 1 0 0 0\n2 1 0\n",
                    "5:1: expected noise parameters, 5 numbers on a line, found 3 (or a frequency above "
                    "the previous one)"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return testName(info.param.rule); });

}  // namespace
}  // namespace zchart::touchstone

namespace zchart::touchstone {
namespace {

// A file with or without Port Impedance comments. If error is not empty, impedances is not
// compared and stays empty in the table.
struct PortImpedanceCase {
  const char* rule;
  int ports;
  std::string text;
  // Handed to the reader's constructor; when false, a Port Impedance comment is passed over like
  // other comments and the record has no port impedances.
  bool readComments;
  // Each record's port impedances, or the error.
  std::vector<std::vector<Complex>> impedances;
  // Written as in RefusedCase, "line:column: message", and empty for a sound file.
  std::string error;
};

// Port Impedance comments follow each frequency's data and give its ports'
// reference impedances.
TEST(PortImpedanceComments, GiveEachFrequencysReferences) {
  const std::vector<PortImpedanceCase> cases{
      {"one comment a frequency, complex values", 2,
       "# GHz S MA R 50\n1 0 0 0 0 0 0 0 0\n! Port Impedance 50 1 60 -2\n"
       "2 0 0 0 0 0 0 0 0\n! Port Impedance  51 1.5 61 -2.5\n",
       true, {{{50, 1}, {60, -2}}, {{51, 1.5}, {61, -2.5}}}, ""},
      {"no blank after Impedance, any case, '!' inside", 1,
       "# GHz S MA R 50\n1 0 0\n!port   impedance376.5 0\n2 0 0\n! Port Impedance ! 375 -0.5\n",
       true, {{{376.5, 0}}, {{375, -0.5}}}, ""},
      {"values go on in the next comment lines", 5,
       "# GHz S RI R 50\n1" + std::string(50, ' ') + "\n" + [] {
         // Five ports have 5·5 = 25 matrix elements, so 25 pairs of zeros complete the record
         // whose frequency stands alone on the line before.
         std::string zeros;
         for (int i = 0; i < 25; ++i) zeros += " 0 0";
         return zeros;
       }() + "\n! Port Impedance 1 0 2 0 3 0 4 0\n!  5 0.5\n",
       true, {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0.5}}}, ""},
      {"CR line ends", 1, "# GHz S MA R 50\r1 0 0\r! Port Impedance 75 0\r", true, {{{75, 0}}}, ""},
      {"ignored on request", 1, "# GHz S MA R 50\n1 0 0\n! Port Impedance 75 0\n", false, {{}}, ""},
      {"other comments are no port impedances", 1,
       "# GHz S MA R 50\n1 0 0\n! Gamma 1 2\n! Port Impedances are below\n", true, {{}}, ""},
      {"a frequency without one, when the first has one", 1,
       "# GHz S MA R 50\n1 0 0\n! Port Impedance 75 0\n2 0 0\n", true, {},
       "4:1: expected a Port Impedance comment after this frequency's data, as after the first"},
      {"a frequency with one, when the first has none", 1,
       "# GHz S MA R 50\n1 0 0\n2 0 0\n! Port Impedance 75 0\n", true, {},
       "3:1: expected no Port Impedance comment after this frequency's data, as none follows the first"},
      {"a word that is no number", 1, "# GHz S MA R 50\n1 0 0\n! Port Impedance 75 ohm\n", true, {},
       "3:1: expected port impedances, pairs of numbers, after Port Impedance, found \"ohm\""},
      {"too many numbers", 1, "# GHz S MA R 50\n1 0 0\n! Port Impedance 75 0 1\n", true, {},
       "3:1: expected 1 port impedances, pairs of numbers, after Port Impedance, found 3 numbers"},
      {"too few numbers", 2,
       "# GHz S MA R 50\n1 0 0 0 0 0 0 0 0\n! Port Impedance 75 0\n! note\n", true, {},
       "4:1: expected 2 port impedances in the Port Impedance comment before this"},
  };
  for (const PortImpedanceCase& test : cases) {
    SCOPED_TRACE(test.rule);
    // The comments have to be recognised when they arrive byte by byte too, with the words,
    // numbers and line ends split between pieces.
    for (const std::size_t pieceSize : {std::size_t{1} << 20, std::size_t{1}}) {
      zchart::MemorySource source(test.text, pieceSize);
      TouchstoneReader reader(source, test.ports, test.readComments);
      // Every text here has a sound header, so the faults in the table can only come from
      // readRecord().
      ASSERT_FALSE(reader.readHeader());
      std::vector<std::vector<Complex>> impedances;
      std::string error;
      for (;;) {
        // The loop of readAll() is repeated here because that function keeps only frequency and
        // matrix, and builds its reader without the choice about comments.
        const RecordOutcome outcome = reader.readRecord();
        if (outcome.kind == RecordOutcome::Kind::End) break;
        if (outcome.kind == RecordOutcome::Kind::Failure) {
          error = std::to_string(outcome.problem.position.line) + ":" +
                  std::to_string(outcome.problem.position.column) + ": " + outcome.problem.message;
          break;
        }
        // A record without port impedances still adds an empty list, so the comparison below also
        // checks the number of records.
        impedances.emplace_back(outcome.record.portImpedances.begin(), outcome.record.portImpedances.end());
      }
      EXPECT_EQ(error, test.error);
      if (test.error.empty()) {
        // Exact equality works because the values are taken as written, without arithmetic, and
        // those in the table, such as 376.5 and −2.5, have exact binary forms.
        EXPECT_EQ(impedances, test.impedances);
      }
    }
  }
}

// The cases come from a shared table, so that a line number in a Touchstone message counts lines
// by the same rule as one from the plot reader. Each text is a word, one or more line ends and
// then an x.
TEST(TokenStream, CountsLinesAsThePlotReaderDoes) {
  for (const LineEndCase& test : kLineEndCases) {
    // PrintToString() shows control characters as escapes; a bare CR or LF in the trace would hide
    // which case failed.
    SCOPED_TRACE(testing::PrintToString(std::string(test.text)));
    // With pieces of one byte, the CR and LF of a pair arrive separately, so the stream has to
    // join them into one line end across pieces.
    zchart::MemorySource source(test.text, 1);
    TokenStream tokens(source);
    EXPECT_EQ(tokens.next().kind, Token::Kind::Word);
    const Token lineEnd = tokens.next();
    EXPECT_EQ(lineEnd.kind, Token::Kind::LineEnd);
    // The first line end is checked by itself, since the ones after it are skipped without a look
    // at their positions.
    EXPECT_EQ(lineEnd.position, test.firstLineEnd);
    // Blank lines give further line ends, as many as the case holds. A line end counted twice or
    // missed among them still shows, in the line number of the x.
    Token token = tokens.next();
    while (token.kind == Token::Kind::LineEnd) token = tokens.next();
    EXPECT_EQ(token.text, "x");
    EXPECT_EQ(token.position, test.x);
  }
}

}  // namespace
}  // namespace zchart::touchstone
