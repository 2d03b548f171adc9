// Moving, checking and deleting database files for a restore. A database file
// always travels with its side files, and the shared connection is closed
// first when it is open on the file concerned.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "atomic_file.h"
#include "files.h"
#include "text.h"

namespace kavra::files {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kSideSuffixes{"-wal", "-shm", "-journal"};
constexpr const char* kTargetTaken = "A database with the new name already exists";

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

// A regular file, links followed; a folder or anything unreadable is not one.
bool is_regular_db_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Anything at all, a dangling link included.
bool anything_at(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Result rename_db(const fs::path& data_dir, db::DbState& state, const std::string& from, const std::string& to) {
  auto from_path = db::resolve_rel(data_dir, from);
  if (!from_path) return fail(from_path.error());
  auto to_path = db::resolve_rel(data_dir, to);
  if (!to_path) return fail(to_path.error());

  if (!is_regular_db_file(*from_path)) return fail("The database file was not found");
  if (anything_at(*to_path)) return fail(kTargetTaken);

  // The file is about to move under the open connection: close it first. The
  // page opens it again under its new name when it needs it.
  state.close_if_open_on(*from_path);

  const fs::path parent = to_path->parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail("Cannot create " + parent.string() + ": " + system_error_text(ec));

  // Side files left over under the new name would be read as part of the
  // moved database; they belong to no database now.
  for (auto suffix : kSideSuffixes) ::unlink(with_suffix(*to_path, suffix).c_str());

  if (auto err = atomic_file::rename_no_replace(*from_path, *to_path)) {
    if (err == std::errc::file_exists) return fail(kTargetTaken);
    return fail("Could not rename the database file: " + system_error_text(err));
  }

  // Best effort: a side file that cannot follow is left where it is.
  for (auto suffix : kSideSuffixes) {
    const fs::path side = with_suffix(*from_path, suffix);
    if (anything_at(side)) ::rename(side.c_str(), with_suffix(*to_path, suffix).c_str());
  }
  return Json(nullptr);
}

Result delete_replaced(const fs::path& data_dir, db::DbState& state, const std::string& name) {
  // Only copies set aside by a restore may go: never a live store.
  if (!name.ends_with(".replaced")) return fail("Only files set aside by a restore can be deleted here");
  auto path = db::resolve_rel(data_dir, name);
  if (!path) return fail(path.error());

  state.close_if_open_on(*path);

  const std::array<fs::path, 4> doomed{*path, with_suffix(*path, "-wal"), with_suffix(*path, "-shm"),
                                       with_suffix(*path, "-journal")};
  for (const auto& file : doomed) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      return fail("Could not delete the old copy: " + errno_text(errno));
    }
  }
  return Json(nullptr);
}

}  // namespace

Result db_rename_file(db::DbState& state, const fs::path& data_dir, const std::string& from, const std::string& to) {
  return rename_db(data_dir, state, from, to);
}

Result db_file_exists(const fs::path& data_dir, const std::string& name) {
  auto path = db::resolve_rel(data_dir, name);
  if (!path) return fail(path.error());
  return Json(is_regular_db_file(*path));
}

Result db_delete_replaced(db::DbState& state, const fs::path& data_dir, const std::string& name) {
  return delete_replaced(data_dir, state, name);
}

}  // namespace kavra::files
