#ifndef ZCHART_IO_EXIT_STATUS_H
#define ZCHART_IO_EXIT_STATUS_H

namespace zchart::exit_status {

// How zchart-svg and zchart-touchstone end; zchart's own statuses are its
// own. A caller can tell from the status alone whom to blame: the input,
// itself, or where the output went.
inline constexpr int kDone = 0;
// An input cannot be opened, read to its end, or is not what the program
// reads.
inline constexpr int kInputUnreadable = 1;
// The command line: an unknown option, a missing or wrong value, the wrong
// files, or an output that is one of the inputs.
inline constexpr int kCommandLine = 2;
// The output could not be created or written in full.
inline constexpr int kOutputIncomplete = 255;

}  // namespace zchart::exit_status

#endif
