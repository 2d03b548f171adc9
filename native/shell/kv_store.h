// The persistent key-value store the page keeps its settings record in: one
// JSON object per file, inside the application's data folder (the identifier's
// folder), written whole and atomically.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kavra::shell {

// The settings file `name` inside `base`. Only the store's own files: a plain
// name of letters, digits, "-", "_" and "." that starts with a letter or digit
// and ends ".json". Nothing else the folder holds (the data folder, its
// databases with their journals, the instance lock, a file set aside as
// "<name>.corrupt", a temporary ".<name>.XXXXXX") can be named. Otherwise the
// refusal text.
Expected<std::filesystem::path> store_file_path(const std::filesystem::path& base, std::string_view name);

// Writes `contents` to a temporary sibling (mode 0600), syncs it, renames it
// over `target` and syncs the folder, so a reader sees the old file or the new
// one, never a part.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

class KvStore {
 public:
  // Reads the file; a missing file is an empty store, and anything but a plain
  // file (a link, a folder) is refused. A file that is not a JSON object is moved aside to "<name>.corrupt" (so its
  // bytes survive) and the store starts empty. Blocking: call it off the main thread.
  static Expected<std::shared_ptr<KvStore>> open(const std::filesystem::path& file);

  const std::filesystem::path& path() const { return path_; }
  // The name the file was kept under when open() set it aside as damaged, so
  // the page can tell an empty store from a store that lost its contents.
  const std::optional<std::string>& set_aside() const { return set_aside_; }
  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, Json value);

  // Writes the entries as they are when the write starts. Writes of one store
  // run one at a time, so the file always ends with the newest entries.
  // Blocking: call it off the main thread.
  Result save();

  KvStore(std::filesystem::path path, Json entries, std::optional<std::string> set_aside = std::nullopt)
      : path_(std::move(path)), set_aside_(std::move(set_aside)), entries_(std::move(entries)) {}

 private:
  std::filesystem::path path_;
  std::optional<std::string> set_aside_;
  mutable std::mutex entries_mutex_;
  Json entries_;
  std::mutex write_mutex_;
};

}  // namespace kavra::shell
