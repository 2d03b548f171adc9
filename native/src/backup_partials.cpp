#include "backup_partials.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "atomic_file.h"

namespace kavra::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartialPrefix = ".kavra-backup-";
constexpr std::string_view kPartialSuffix = ".part";
constexpr std::size_t kPartialHexDigits = 12;
constexpr std::array<std::string_view, 3> kPartialSideSuffixes = {"-wal", "-shm", "-journal"};

struct PartialsDirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The partial file's own name for `name` (itself, or the file a side file belongs to).
std::string_view partial_of(std::string_view name) {
  for (std::string_view side : kPartialSideSuffixes) {
    if (name.ends_with(side)) return name.substr(0, name.size() - side.size());
  }
  return name;
}

bool is_partial_file_name(std::string_view name) {
  return name.size() == kPartialPrefix.size() + kPartialHexDigits + kPartialSuffix.size() && name.starts_with(kPartialPrefix) &&
         name.ends_with(kPartialSuffix) && is_lower_hex(name.substr(kPartialPrefix.size(), kPartialHexDigits));
}

bool written_before(const struct stat& st, std::chrono::system_clock::time_point cutoff) {
  const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  return written <= cutoff;
}

// Whether no process holds the partial file at `path`. A file system that
// cannot tell (no flock) counts as held: the file is left alone.
bool unheld(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // drops the lock taken just now
  return free;
}

}  // namespace

bool is_partial_backup_name(std::string_view name) { return is_partial_file_name(partial_of(name)); }

void hold_partial(int fd) {
  // Without flock on this file system the grace period alone protects the file.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
}

void remove_stale_partials(const fs::path& dir, std::chrono::system_clock::time_point now) {
  if (atomic_file::has_nul(dir.native())) return;
  std::vector<std::string> partials;
  std::vector<std::string> sides;
  {
    std::unique_ptr<DIR, PartialsDirCloser> folder(::opendir(dir.c_str()));
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder.get())) {
      const std::string_view name = entry->d_name;
      if (!is_partial_backup_name(name)) continue;
      (partial_of(name) == name ? partials : sides).emplace_back(name);
    }
  }
  const auto cutoff = now - kPartialGrace;
  auto stale = [&](const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && written_before(st, cutoff);
  };
  for (const auto& name : partials) {
    const fs::path path = dir / name;
    if (stale(path) && unheld(path)) atomic_file::remove_quietly(path);
  }
  // A side file goes once its partial file is gone (just now or earlier).
  for (const auto& name : sides) {
    const fs::path path = dir / name;
    struct stat owner {};
    const bool orphan = ::lstat((dir / partial_of(name)).c_str(), &owner) != 0 && errno == ENOENT;
    if (orphan && stale(path)) atomic_file::remove_quietly(path);
  }
}

}  // namespace kavra::backup
