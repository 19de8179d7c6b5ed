#include "io/standard_streams.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zchart {

#ifdef _WIN32

// Nothing to prepare: Windows has no SIGPIPE or SIGXFSZ (a pipe whose reader
// has gone fails the write), and the C runtime keeps descriptors 0, 1 and 2
// reserved even when the process starts without standard handles, so no
// file opened later can take their place.
void prepareStandardStreams() {}

bool wasClosedAtStart(int) { return false; }

#else

namespace {
bool closedAtStart[3] = {false, false, false};
}  // namespace

void prepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    closedAtStart[descriptor] = true;
    // The lowest free descriptor is this one, as every lower one is open.
    const int placeholder = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (placeholder >= 0 && placeholder != descriptor) {
      ::dup2(placeholder, descriptor);
      ::close(placeholder);
    }
  }
}

bool wasClosedAtStart(int descriptor) {
  return descriptor >= STDIN_FILENO && descriptor <= STDERR_FILENO && closedAtStart[descriptor];
}

#endif

}  // namespace zchart
