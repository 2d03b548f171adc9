// The one open encrypted database and the commands that use it.
//
// Database names from the page are relative paths under the data folder; they
// become absolute paths only through `resolve_rel`. Every connection is a
// SQLCipher 4 connection with default cipher settings, keyed with a raw
// 256-bit key (never a passphrase).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include "args.h"
#include "result.h"

namespace kavra::db {

// Owns one SQLite connection and closes it when dropped. Move-only.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  sqlite3* handle_ = nullptr;
};

// The flags every database file is opened with. No per-connection mutex: the
// DbState lock, or the single owner of a private connection, serialises use.
inline constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Turns a database name sent by the page into an absolute path under
// `data_dir`. Refuses empty names, absolute names, names with ".", ".." or
// root components, and names holding a NUL character (which would cut the
// path short in every system call). Pure path logic: touches no file.
Expected<std::filesystem::path> resolve_rel(const std::filesystem::path& data_dir, std::string_view name);

// Keys an open connection with SQLCipher's raw-key statement. `hex_key` must be
// 64 hexadecimal digits of either case ("Database key must be 64 hex
// characters"); a failing key statement gives the database's own error text.
// Useful on its own for a new file that must carry the same key as another
// (a backup's snapshot); the key text is wiped from every buffer it passed.
Result apply_raw_key(sqlite3* conn, std::string_view hex_key);

// Opens `path` (creating its parent folders), keys it when a key is given and
// checks that the key reads the file. Without a key the file is a plain SQLite
// database. With `create` false a missing file is an error ("The database file
// was not found") rather than a new, empty database. Does not touch any
// DbState: backups use it for short-lived private connections of their own.
Expected<Connection> open_connection(const std::filesystem::path& path, std::optional<std::string_view> hex_key,
                                     bool create = true);
// The same with the 32 key bytes (for example a key recovered from a backup).
Expected<Connection> open_connection(const std::filesystem::path& path, std::span<const std::uint8_t> key);

// Whether two paths name the same place component by component: a doubled
// separator, a trailing separator or an inner "." make no difference.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

struct Open;  // the open database: its path and its connection

// The single database slot shared by every command. Its lock is held for each
// whole operation and never between operations, so a transaction begun by one
// command lives on the connection until a later command ends it.
class DbState {
 public:
  using Lock = std::unique_lock<std::mutex>;

  DbState();
  ~DbState();
  DbState(const DbState&) = delete;
  DbState& operator=(const DbState&) = delete;

  // Opens `name` under `data_dir`, closing whatever was open first. A bad name
  // leaves the open database open; any later failure leaves nothing open. With
  // `create` false only an existing file is opened.
  Result open(const std::filesystem::path& data_dir, std::string_view name, const std::optional<std::string>& key,
              bool create = true);
  // Closes the open database, if any; an uncommitted transaction is discarded.
  void close();

  // Closes the open database when it is the file at `path` (an absolute path,
  // as `resolve_rel` gives it); otherwise changes nothing. Other modules call
  // this before they move, replace or delete a database file. The first form
  // takes the lock itself; the second is for a caller that already holds it
  // (from `lock()`) because it must keep the page out for a longer step.
  void close_if_open_on(const std::filesystem::path& path);
  void close_if_open_on(const Lock& held, const std::filesystem::path& path);
  Lock lock() { return Lock(mutex_); }

  // Runs the first statement of `sql` with positional parameters and returns
  // the connection's change count (0 for a batch or a statement with rows).
  Expected<std::int64_t> run(const std::string& sql, const Json& params);
  // Runs the first statement of `sql` and returns its rows as JSON objects.
  Result all(const std::string& sql, const Json& params);
  // Runs `statements` in order under one hold of the lock, each as `run` or
  // `all` would, stopping at the first failure. `begin` opens a transaction
  // first and `commit` commits it after the last statement. The reply is
  // {results, failed?: {index, error}}: one result per statement that ran
  // (its change count as {changes}, or its rows) and, on a failure, the
  // failing statement's index (the statement count for the commit) and the
  // same error text `run` or `all` gives. The transaction is left open on a
  // failure for the caller to roll back; a failing `begin` fails the whole.
  Result batch(const std::vector<SqlStatement>& statements, bool begin, bool commit);
  // Runs `sql` as a batch of statements.
  Result exec(const std::string& sql);

  // The path of the open database, if any (for tests and diagnostics).
  std::optional<std::filesystem::path> open_path();

 private:
  void close_locked();

  std::mutex mutex_;
  std::unique_ptr<Open> open_;
};

// The commands. `params` is the page's optional array of statement parameters.
Result db_open(DbState& state, const std::filesystem::path& data_dir, const std::string& path,
               const std::optional<std::string>& key, bool create = true);
Result db_close(DbState& state);
Result db_run(DbState& state, const std::string& sql, const std::optional<Json>& params);
Result db_all(DbState& state, const std::string& sql, const std::optional<Json>& params);
Result db_batch(DbState& state, const std::vector<SqlStatement>& statements, bool begin, bool commit);
Result db_begin(DbState& state);
Result db_commit(DbState& state);
Result db_rollback(DbState& state);

}  // namespace kavra::db
