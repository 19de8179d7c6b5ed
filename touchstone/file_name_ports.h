#ifndef ZCHART_TOUCHSTONE_FILE_NAME_PORTS_H
#define ZCHART_TOUCHSTONE_FILE_NAME_PORTS_H

#include <string_view>

namespace zchart::touchstone {

// N when `path` ends in ".sNp" (any case), else 0: the port count that a
// version 1 file states only in its name.
int portCountFromFileName(std::string_view path);

}  // namespace zchart::touchstone

#endif
