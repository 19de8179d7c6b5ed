#ifndef ZCHART_PREVIEW_FILE_PATCHER_H
#define ZCHART_PREVIEW_FILE_PATCHER_H

#include <optional>
#include <string>

#include "io/file_streams.h"
#include "preview/svg_conversion.h"

namespace zchart::preview {

// A second descriptor on the regular file that a FileSink is writing, for
// writing over its header once the body is out. io/'s FileSink neither
// seeks nor shows its descriptor, so this opens the path again and checks
// that it reached the sink's very file (a FileSink::writeAt would make
// this unnecessary).
class FilePatcher final : public HeaderPatcher {
 public:
  // nullopt unless `sink` writes a regular file that `path` still names.
  static std::optional<FilePatcher> open(const std::string& path, const FileSink& sink);

  FilePatcher(FilePatcher&& other) noexcept;
  FilePatcher& operator=(FilePatcher&&) = delete;
  ~FilePatcher() override;

  bool writeAt(std::uint64_t offset, std::string_view bytes) override;
  bool close();

 private:
  explicit FilePatcher(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace zchart::preview

#endif
