#ifndef ZCHART_IO_NO_WILDCARDS_H
#define ZCHART_IO_NO_WILDCARDS_H

// Included by each program's main.cc, and by nothing else: it defines the
// variable that the C runtime of MinGW builds reads before main() to decide
// whether to expand wildcards in the arguments, which would turn
// "*.dat out.plt" into a plot written over a data file. Arguments reach the
// programs as they were given, as they do elsewhere.
#ifdef _WIN32
extern "C" {
int _dowildcard = 0;
}
#endif

#endif
