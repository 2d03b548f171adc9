#include "backup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "atomic_file.h"
#include "backup_create.h"
#include "backup_format.h"
#include "backup_partials.h"
#include "backup_restore.h"
#include "text.h"

namespace kavra::backup {

namespace fs = std::filesystem;

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

struct Item {
  std::string path;  // raw bytes: sorted as bytes, shown as UTF-8
  std::string created_at;
  std::uint64_t bytes = 0;
};

}  // namespace

Result backup_create(const fs::path& data_dir, const std::string& dir, const std::string& passphrase,
                     const std::string& name, const std::string& key, const std::optional<std::string>& store_name) {
  return create(CreateRequest{data_dir, dir, passphrase, name, key, store_name});
}

Result backup_list(const std::string& dir) {
  auto cannot_read = [&](int err) { return fail("Cannot read " + dir + ": " + errno_text(err)); };
  if (atomic_file::has_nul(dir)) return cannot_read(EINVAL);
  std::unique_ptr<DIR, DirCloser> folder(::opendir(dir.c_str()));
  if (!folder) {
    if (errno == ENOENT) return Json::array();
    return cannot_read(errno);
  }
  // Listing is also how old backups are pruned: partial files left by killed
  // backups go at the same time, so they never pile up unseen.
  remove_stale_partials(dir);
  std::vector<Item> items;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view file = entry->d_name;
    if (!is_backup_file_name(file)) continue;
    const fs::path path = fs::path(dir) / file;
    auto header = read_header(path);
    if (!header) continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    items.push_back({path.native(), header->created_at, static_cast<std::uint64_t>(st.st_size)});
  }
  // Newest first; the fixed width of createdAt makes text order time order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.path > b.path;
  });
  Json list = Json::array();
  for (const auto& item : items) {
    Json entry = Json::object();
    entry["path"] = to_valid_utf8(item.path);
    entry["createdAt"] = item.created_at;
    entry["bytes"] = item.bytes;
    list.push_back(std::move(entry));
  }
  return list;
}

Result backup_inspect(const std::string& path) {
  auto header = read_header(fs::path(path));
  if (!header) return fail(header.error());
  Json info = Json::object();
  info["createdAt"] = header->created_at;
  info["appVersion"] = header->app_version;
  if (header->store_name) info["storeName"] = *header->store_name;
  return info;
}

Result backup_restore(db::DbState& state, const fs::path& data_dir, const std::string& path,
                      const std::string& passphrase, const std::string& name) {
  return restore(state, data_dir, path, passphrase, name);
}

}  // namespace kavra::backup
