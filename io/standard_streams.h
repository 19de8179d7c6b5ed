#ifndef ZCHART_IO_STANDARD_STREAMS_H
#define ZCHART_IO_STANDARD_STREAMS_H

namespace zchart {

// Run before anything else. A reader that goes away or a file size limit
// become write failures instead of killing the process, and any of
// descriptors 0, 1 and 2 that is closed is opened on /dev/null, so that no
// file opened later can take the place of a standard stream. Windows needs
// neither.
void prepareStandardStreams();

// Whether standard descriptor `descriptor` (0, 1 or 2) was closed when
// prepareStandardStreams() ran: it then holds /dev/null only to keep its
// number, and a path that names it names no file.
bool wasClosedAtStart(int descriptor);

}  // namespace zchart

#endif
