// Export files written a piece at a time: a long export hands each piece of
// its text over as soon as it is made, instead of the whole text at the end.
// The pieces go to a file of the application's own under the data folder's
// "exports" folder; only when the export is complete does the save dialog
// open, and the file then reaches the chosen name the way save_file_text
// writes one (a temporary sibling, synced, renamed over the target). A stopped
// or failed export, or one cut short by a crash, never leaves anything at the
// chosen name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "atomic_file.h"
#include "platform.h"
#include "result.h"

namespace kavra::export_files {

// The export files open in this process, by id. A page that reloads in the
// middle of an export leaves its file open; beyond kMaxOpen the oldest goes.
class OpenExports {
 public:
  static constexpr std::size_t kMaxOpen = 4;

  Result begin(const std::filesystem::path& data_dir);
  Result append(const std::string& id, const std::string& text);
  Result save(AppHandle& app, const std::string& id, const std::string& suggested_name,
              const std::optional<std::string>& extension);
  Result discard(const std::string& id);

 private:
  struct Open {
    atomic_file::StagedFile file;
    std::uint64_t opened;  // the order of begin calls
  };
  std::optional<atomic_file::StagedFile> take(const std::string& id);

  std::mutex mutex_;
  std::map<std::string, Open> open_;
  std::uint64_t opened_ = 0;
};

}  // namespace kavra::export_files
