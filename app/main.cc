/*
 * Prepares the standard streams, then runs the command line with a console that starts on standard
 * output.
 */
#include <span>

#include "app/command_line.h"
#include "app/console.h"
#include "io/file_streams.h"
#include "io/no_wildcards.h"
#include "io/standard_streams.h"

int main(int argc, char** argv) {
  zchart::prepareStandardStreams();
  auto standardOutput = zchart::FileSink::standardOutput();
  auto standardError = zchart::FileSink::standardError();
  zchart::Console console(standardOutput, standardOutput.isTerminal() ? zchart::Console::Display::AtOnce
                                                                      : zchart::Console::Display::Buffered);
  // With argc 0, argc - 1 would convert to a huge size.
  const auto arguments = argc > 0 ? std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                                  : std::span<char* const>();
  const int status = zchart::runCommandLine(arguments, {standardOutput, standardError}, console);
  // Needed after failures too, as messages may still be buffered.
  console.finish();
  return status;
}
