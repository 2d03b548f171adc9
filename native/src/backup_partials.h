// Hidden partial backup files. A backup is written to ".kavra-backup-<12 hex
// digits>.part" in the backup folder and renamed only once it is whole, so a
// process killed mid-copy (a crash, a power cut, a close that lost its race)
// leaves that hidden file behind. Each writer holds an exclusive flock on its
// partial file for as long as it writes; the kernel drops the lock when the
// process dies, so a partial file nobody holds is one nobody will finish.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace kavra::backup {

// Whether `name` is a partial backup's name, or one of its SQLite side files
// ("-wal", "-shm", "-journal").
bool is_partial_backup_name(std::string_view name);

// Marks the partial file open on `fd` as being written by this process.
void hold_partial(int fd);

// A partial file younger than this is left alone even when unheld: its writer
// may not have taken the lock yet (or the folder's file system may not share
// locks between computers).
inline constexpr auto kPartialGrace = std::chrono::seconds(60);

// Removes the partial backup files in `dir` that no process holds and that
// were last written at least kPartialGrace before `now`, with their side
// files. Best effort: a file it cannot read or remove is left, silently.
void remove_stale_partials(const std::filesystem::path& dir,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kavra::backup
