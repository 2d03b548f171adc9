// A database file that starts part of the way into a file: the backup writes
// its snapshot straight to its place after the backup file's header, so the
// snapshot is written once, not first to a scratch file and then copied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kavra::backup {

// The name of the file system layer that shifts a main database file by the
// "offset" parameter of its URI; registered with SQLite on first use. Side
// files (journals) are the default layer's own, unshifted.
const char* offset_vfs();

// The URI that opens `path` through `offset_vfs` with its first byte at
// `offset` (open it with SQLITE_OPEN_URI).
std::string offset_uri(const std::filesystem::path& path, std::uint64_t offset);

}  // namespace kavra::backup
