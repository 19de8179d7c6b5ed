/*
 * Creates a uniquely named folder and deletes it again with its contents. An empty path_ records
 * that creation failed, and the destructor then removes nothing.
 */
#include "support/temporary_folder.h"

#ifdef _WIN32
#include <io.h>
#else
#include <stdlib.h>
#endif

#include <string>
#include <system_error>

namespace zchart {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zchart-test-XXXXXX").string();
#ifdef _WIN32
  // _mktemp_s only picks a free name; creating the folder claims it.
  std::error_code failed;
  if (_mktemp_s(pattern.data(), pattern.size() + 1) == 0 && std::filesystem::create_directory(pattern, failed)) {
    path_ = pattern;
  }
#else
  // mkdtemp replaces the X's in pattern itself, so path_ is set after the call.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zchart
