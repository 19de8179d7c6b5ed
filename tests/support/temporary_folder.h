#ifndef ZCHART_TESTS_SUPPORT_TEMPORARY_FOLDER_H
#define ZCHART_TESTS_SUPPORT_TEMPORARY_FOLDER_H

#include <filesystem>

namespace zchart {

// A fresh folder under the system's temporary folder (TMPDIR when set),
// removed with everything in it when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zchart

#endif
