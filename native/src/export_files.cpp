#include "export_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "files_text.h"
#include "text.h"

namespace kavra::export_files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "export-";
constexpr std::string_view kSuffix = ".part";
constexpr const char* kUnknown = "This export is no longer open. Export again.";

Result write_failed(const std::error_code& ec) { return fail("Could not write the file: " + system_error_text(ec)); }

// The id of a file of ours: its name without the prefix and suffix.
std::string id_of(const fs::path& file) {
  const std::string name = file.filename().native();
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

bool is_export_file_name(const std::string& name) {
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

// The whole of a file of ours, read back for the save.
Expected<std::string> read_whole(const fs::path& path) {
  std::error_code ec;
  auto fd = atomic_file::open_read(path, ec);
  if (!fd) return fail("Could not write the file: " + system_error_text(ec));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return fail("Could not write the file: " + errno_text(errno));
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (!atomic_file::read_exact(fd->get(), {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, ec)) {
    return fail("Could not write the file: " + (ec ? system_error_text(ec) : std::string("it ended early")));
  }
  return text;
}

}  // namespace

Result OpenExports::begin(const fs::path& data_dir) {
  const fs::path dir = data_dir / "exports";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return write_failed(ec);
  std::lock_guard lock(mutex_);
  // Files left by an export that a crash cut short: nobody will finish them.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (is_export_file_name(file.filename().native()) && !open_.contains(id_of(file))) atomic_file::remove_quietly(file);
  }
  while (open_.size() >= kMaxOpen) {
    auto oldest = open_.begin();
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it->second.opened < oldest->second.opened) oldest = it;
    }
    open_.erase(oldest);
  }
  auto file = atomic_file::StagedFile::create_unique(dir, kPrefix, kSuffix, ec);
  if (!file) return write_failed(ec);
  std::string id = id_of(file->path());
  open_.emplace(id, Open{std::move(*file), ++opened_});
  return Json{{"id", id}};
}

Result OpenExports::append(const std::string& id, const std::string& text) {
  // Held while writing: the pieces of one file land in the order they came.
  std::lock_guard lock(mutex_);
  auto it = open_.find(id);
  if (it == open_.end()) return fail(kUnknown);
  if (auto ec = it->second.file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    open_.erase(it);  // removes what was written: the export has failed
    return write_failed(ec);
  }
  return Json(nullptr);
}

std::optional<atomic_file::StagedFile> OpenExports::take(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = open_.find(id);
  if (it == open_.end()) return std::nullopt;
  auto file = std::move(it->second.file);
  open_.erase(it);
  return file;
}

Result OpenExports::save(AppHandle& app, const std::string& id, const std::string& suggested_name,
                         const std::optional<std::string>& extension) {
  // Taken out first: the file is removed when this returns, whatever the dialog answers.
  auto file = take(id);
  if (!file) return fail(kUnknown);
  const std::string ext = extension.value_or("csv");
  auto chosen = app.dialogs().save_file(files::clean_file_name(suggested_name), "Export", ext);
  if (!chosen) return Json(nullptr);
  auto path = files::local_path(*chosen);
  if (!path) return fail(path.error());
  const fs::path target(files::with_extension(path->native(), ext));
  auto text = read_whole(file->path());
  if (!text) return fail(text.error());
  auto written = files::write_text_atomic(target, *text);
  if (!written) return fail(written.error());
  return Json(to_valid_utf8(target.native()));
}

Result OpenExports::discard(const std::string& id) {
  take(id);
  return Json(nullptr);
}

}  // namespace kavra::export_files
