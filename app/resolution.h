#ifndef ZCHART_APP_RESOLUTION_H
#define ZCHART_APP_RESOLUTION_H

#include <cstdint>
#include <string_view>

namespace zchart {

// The chord angle from the command line: leading white space, one optional
// sign, the decimal digits that follow (none give 0), taken modulo 65536.
// Never fails.
std::int16_t convertResolution(std::string_view argument);

}  // namespace zchart

#endif
