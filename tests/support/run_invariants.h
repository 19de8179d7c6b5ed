#ifndef ZCHART_TESTS_SUPPORT_RUN_INVARIANTS_H
#define ZCHART_TESTS_SUPPORT_RUN_INVARIANTS_H

#include <string>
#include <string_view>

namespace zchart {

// What must hold after every run, whatever the data file held. Returns an
// empty string when it holds, otherwise what broke.
//   - the status is 0, 1 or 255;
//   - the plot file is complete CR LF lines: the chart frame, then legend
//     records 1, 2, ... in order, then mark records only after all eight;
//     no byte outside a legend word's own place is anything else;
//   - on status 0 the console is "ZCHART ", one dot per mark, " Fine\n".
std::string checkRunInvariants(int status, std::string_view plot, std::string_view console,
                               std::string_view expectedFrame);

}  // namespace zchart

#endif
