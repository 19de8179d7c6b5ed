#ifndef ZCHART_PLOT_EXTENDED_ARITHMETIC_H
#define ZCHART_PLOT_EXTENDED_ARITHMETIC_H

// The arithmetic with a 64-bit significand in which marks are placed: the
// x87 long double where the compiler has it, our own software type where it
// has not (or when the build asks for it with ZCHART_SOFTWARE_EXTENDED).
// Either type offers construction from a float, + − × ÷, comparison and
// toSingle. The corners need no integer conversion of their own: 100 times
// a single is exact in double, which truncates it without either type.

#ifdef ZCHART_SOFTWARE_EXTENDED
#include "plot/software_extended.h"
namespace zchart {
using Extended = SoftwareExtended;
}
#else
#include "plot/native_extended.h"
namespace zchart {
using Extended = NativeExtended;
}
#endif

#endif
