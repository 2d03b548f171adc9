#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "atomic_file.h"
#include "backup_format.h"
#include "files_text.h"
#include "text.h"

namespace kavra::files {

namespace {

// A dialog's answer as the reply: null when cancelled, else the chosen path as text.
Result chosen_path(const std::optional<std::string>& chosen) {
  if (!chosen) return Json(nullptr);
  auto text = path_string(*chosen);
  if (!text) return fail(text.error());
  return Json(*text);
}
}  // namespace

Result backup_delete(const std::string& path) {
  // The name alone decides; a NUL would let the checked name differ from the
  // file the system call reaches ("x.db\0/kavra-backup-1.kvb").
  const std::filesystem::path p(path);
  if (atomic_file::has_nul(path) || !p.has_filename() || !backup::is_backup_file_name(p.filename().native())) {
    return fail("Only Kavra backup files can be deleted here");
  }
  if (::unlink(p.c_str()) == 0 || errno == ENOENT) return Json(nullptr);
  const int err = errno;
  // A read-only file system refuses even the unlink of a file that is not
  // there; a file that does not exist counts as deleted, whatever refused.
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return Json(nullptr);
  return fail("Could not delete the old backup: " + errno_text(err));
}

Result pick_file(AppHandle& app, const std::optional<std::string>& title,
                 const std::optional<std::vector<std::string>>& extensions) {
  // An absent or empty list means no filter; the dialog names the filter "Files".
  auto chosen = app.dialogs().pick_file(title, extensions.value_or(std::vector<std::string>{}));
  return chosen_path(chosen);
}

Result pick_folder(AppHandle& app, const std::optional<std::string>& title) {
  return chosen_path(app.dialogs().pick_folder(title));
}

Result save_file_text(AppHandle& app, const std::string& suggested_name, const std::string& contents,
                      const std::optional<std::string>& extension) {
  const std::string ext = extension.value_or("csv");
  auto chosen = app.dialogs().save_file(clean_file_name(suggested_name), "Export", ext);
  if (!chosen) return Json(nullptr);
  auto path = local_path(*chosen);
  if (!path) return fail(path.error());
  const std::filesystem::path target(with_extension(path->native(), ext));
  auto written = write_text_atomic(target, contents);
  if (!written) return fail(written.error());
  return Json(to_valid_utf8(target.native()));
}

}  // namespace kavra::files
