// Making a backup file of the live database while the store stays in use.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace kavra::backup {

struct CreateRequest {
  std::filesystem::path data_dir;
  std::string dir;         // the folder the backup goes to; made when missing
  std::string passphrase;  // the backup password
  std::string name;        // the database, relative to the data folder
  std::string key;         // the store key, 64 hex digits
  std::optional<std::string> store_name;
};

// Seams for tests; the defaults are the real clock and no interruption.
struct CreateHooks {
  std::function<std::chrono::system_clock::time_point()> now;
  // Runs once the new file is complete and synced under its hidden name, just
  // before it takes its final name.
  std::function<void()> before_publish;
};

struct Stamp {
  std::string file;        // YYYYMMDD-HHMMSS
  std::string created_at;  // YYYY-MM-DDTHH:MM:SSZ
};

// Both forms of one UTC instant, to the whole second (fractions dropped).
Stamp utc_stamp(std::chrono::system_clock::time_point now);

// Where a snapshot goes: into `file` (which must exist and hold nothing from
// `offset` on), its first byte at `offset`.
struct Placement {
  std::filesystem::path file;
  std::uint64_t offset = 0;
};
// Told the snapshot's size in bytes before the copy begins; answers where it goes.
using Place = std::function<Expected<Placement>(std::uint64_t bytes)>;

struct Snapshot {
  std::uint64_t bytes = 0;
  std::optional<std::array<std::uint8_t, 32>> digest;  // SHA-256, when it was taken on the way
};

// Copies the database at `db_path`, as one consistent state, into a new
// database at the place `place` gives, encrypted with the same raw key: the
// file's own pages when the file holds that state, otherwise through SQLite's
// online backup.
Expected<Snapshot> snapshot(const std::filesystem::path& db_path, const std::string& key, const Place& place);

// The whole backup: {path, bytes} of the new file, or an error text.
Result create(const CreateRequest& request, const CreateHooks& hooks = {});

}  // namespace kavra::backup
