#include "app/run_sequence.h"

#include <array>
#include <span>

#include "app/messages.h"
#include "input/data_file_format.h"
#include "input/data_file_reader.h"
#include "io/buffered_output.h"
#include "paths/processor_path.h"
#include "plot/chart_frame.h"
#include "plot/mark_record.h"

namespace zchart {

namespace {

constexpr std::size_t kBatchSize = 256;

class Run {
 public:
  Run(ByteSource& dataFile, ByteSink& plotFile, Console& console)
      : path_(runPath()), dataFile_(dataFile), reader_(dataFile, path_), plot_(plotFile), console_(console) {}

  int execute(std::string_view plotFileName, std::int16_t resolution);

 private:
  int fail(std::string_view message) {
    console_.print(message);
    return endAfterFailure();
  }
  // Ends the line of a message already printed and closes both files, the
  // data file first.
  int endAfterFailure() {
    console_.print(messages::kLineEnd);
    dataFile_.close();
    plot_.close();
    return kExitFailure;
  }

  const ProcessorPath& path_;
  ByteSource& dataFile_;
  DataFileReader reader_;
  BufferedOutput plot_;
  Console& console_;
};

int Run::execute(std::string_view plotFileName, std::int16_t resolution) {
  const auto referenceImpedance = reader_.readReferenceImpedance();
  writeChartFrame(plot_, resolution);
  switch (referenceImpedance.kind) {
    case ReferenceImpedanceOutcome::Kind::Value: break;
    case ReferenceImpedanceOutcome::Kind::NotANumber: return fail(messages::kBadReferenceOrLegend);
    case ReferenceImpedanceOutcome::Kind::ReadError: return fail(messages::kReadFailure);
  }

  for (std::int16_t entry = 1; entry <= data_file::kLegendEntries; ++entry) {
    const auto legend = reader_.readLegendEntry(entry);
    switch (legend.kind) {
      case LegendEntryOutcome::Kind::Accepted: break;
      case LegendEntryOutcome::Kind::Refused: return fail(messages::kBadReferenceOrLegend);
      case LegendEntryOutcome::Kind::ReadError: return fail(messages::kReadFailure);
    }
    // The reader has taken the word by the contract's rules of length and
    // bytes (an empty word, at the end of the input, too); the plot's rule
    // is left.
    if (!isPlottableLegendWord(legend.word)) return fail(messages::kBadReferenceOrLegend);
    writeLegendRecord(plot_, entry, legend.word);
  }

  console_.print(messages::kProgressStart);
  // Points are read, mapped and written a batch at a time, so that the
  // mappings of independent points overlap; the console and the plot get
  // exactly what one point at a time would give them.
  std::array<float, kBatchSize> realParts;
  std::array<float, kBatchSize> imaginaryParts;
  std::array<std::int16_t, kBatchSize> penNumbers;
  for (std::uint64_t plotted = 0;;) {
    std::size_t count = reader_.readBufferedPointRecords({realParts, imaginaryParts, penNumbers});
    if (count == 0) {
      const auto outcome = reader_.readPointRecord();
      if (outcome.kind == PointReadOutcome::Kind::EndOfData) break;
      if (outcome.kind == PointReadOutcome::Kind::ReadError) return fail(messages::kReadFailure);
      realParts[0] = outcome.record.realPart;
      imaginaryParts[0] = outcome.record.imaginaryPart;
      penNumbers[0] = outcome.record.penNumber;
      count = 1;
    }
    const std::size_t mapped =
        writeMarks(plot_, path_, referenceImpedance.value, std::span(realParts.data(), count),
                   std::span(imaginaryParts.data(), count), std::span(penNumbers.data(), count));
    console_.printProgressDots(mapped);
    plotted += mapped;
    if (mapped < count) {
      console_.print(messages::kCannotCompute);
      console_.printInteger(static_cast<std::int64_t>(plotted + 1));
      return endAfterFailure();
    }
  }
  console_.print(messages::kProgressEnd);
  console_.print(messages::kLineEnd);

  dataFile_.close();
  if (!plot_.close()) {
    console_.print(messages::kCannotWrite);
    console_.printFileName(plotFileName);
    console_.print(messages::kLineEnd);
    return kExitPlotFileLost;
  }
  return kExitSuccess;
}

}  // namespace

int runSequence(ByteSource& dataFile, ByteSink& plotFile, std::string_view plotFileName,
                std::int16_t resolution, Console& console) {
  Run run(dataFile, plotFile, console);
  return run.execute(plotFileName, resolution);
}

}  // namespace zchart
