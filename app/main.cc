#include <span>

#include "app/command_line.h"
#include "app/console.h"
#include "io/file_streams.h"

int main(int argc, char** argv) {
  auto standardOutput = zchart::FileSink::standardOutput();
  zchart::Console console(standardOutput, standardOutput.isTerminal());
  const auto arguments = argc > 0 ? std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                                  : std::span<char* const>();
  const int status = zchart::runCommandLine(arguments, console);
  console.finish();
  return status;
}
