#include "db.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db_guard.h"
#include "db_values.h"
#include "text.h"

namespace kavra::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotOpen = "Database is not open";
constexpr const char* kBadKey = "Database key must be 64 hex characters";
constexpr const char* kBadName = "Database path must be relative to the app data directory";
constexpr const char* kFileNotFound = "The database file was not found";
constexpr const char* kWrongKey = "Could not open the database: wrong key or the file is not a Kavra database";

// ---- names -----------------------------------------------------------------

// Decodes one UTF-8 code point at `i` and moves past it, or returns nullopt
// for an invalid sequence.
std::optional<char32_t> decode_at(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return std::nullopt;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b >> 6) != 0x2) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // An over-long form (such as C0 A0 for a space) is not a character.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[len] || cp > 0x10FFFF) return std::nullopt;
  i += len;
  return cp;
}

// Unicode's White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = decode_at(s, i);
    if (!c || !is_unicode_space(*c)) return false;
  }
  return true;
}

// Whether a relative name holds a component other than a plain name: a
// leading ".", or ".." anywhere. Repeated separators and an inner "." are
// harmless, as any path parser reads them.
bool has_special_component(std::string_view name) {
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = name.find('/', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (part == ".." || (first && part == ".")) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// ---- keys ------------------------------------------------------------------

bool is_hex_key(std::string_view key) {
  if (key.size() != 64) return false;
  for (char c : key) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// A string that is wiped before its memory is released.
struct WipedString {
  std::string text;
  ~WipedString() {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  }
};

// ---- statements ------------------------------------------------------------

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// The connection's last error; a statement the guard refused says why.
std::string errmsg(sqlite3* conn) {
  if (auto refused = refusal_text(conn)) return *refused;
  return sqlite3_errmsg(conn);
}

// Runs `sql` as a batch, statement after statement, stopping at the first failure.
std::optional<std::string> exec_batch(sqlite3* conn, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return std::nullopt;
  auto refused = refusal_text(conn);
  std::string text = refused ? *refused : error ? error : errmsg(conn);
  sqlite3_free(error);
  return text;
}

// Whether anything but white space, comments and semicolons is left in
// [p, end). SQLite itself reads no further than a NUL, and neither do we.
bool holds_more_sql(const char* p, const char* end) {
  while (p < end && *p != '\0') {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ';') {
      ++p;
    } else if (c == '-' && p + 1 < end && p[1] == '-') {
      while (p < end && *p != '\n' && *p != '\0') ++p;
    } else if (c == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p < end && *p != '\0' && !(*p == '*' && p + 1 < end && p[1] == '/')) ++p;
      if (p < end && *p == '*') p += 2;
    } else {
      return true;
    }
  }
  return false;
}

struct Prepared {
  Stmt stmt;          // null when the text holds no statement at all
  bool more = false;  // another statement follows the first
};

// Prepares the first statement of `sql` and tells whether more follow.
Expected<Prepared> prepare_first(sqlite3* conn, const std::string& sql) {
  if (sql.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return fail(sqlite3_errstr(SQLITE_TOOBIG));
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  Prepared out;
  while (p < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Counting the terminating NUL spares SQLite a copy of the text.
    const int rc = sqlite3_prepare_v2(conn, p, static_cast<int>(end - p) + 1, &raw, &tail);
    if (rc != SQLITE_OK) return fail(errmsg(conn));
    if (raw) {
      out.stmt.reset(raw);
      out.more = tail && holds_more_sql(tail, end);
      return out;
    }
    // Only white space or comments so far; stop when nothing moved.
    if (!tail || tail <= p) break;
    p = tail;
  }
  return out;
}

// Statements kept prepared for the next call with the same text. The page
// sends the same few statements again and again, and preparing a write to a
// table with many indexes costs several times more than running it.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 128;

  // The kept statement for `sql`, reset and without bindings, or null.
  sqlite3_stmt* find(const std::string& sql) {
    auto it = entries_.find(sql);
    if (it == entries_.end()) return nullptr;
    it->second.used = ++clock_;
    return it->second.stmt.get();
  }

  // Keeps `stmt` for `sql`, dropping the least recently used one when full.
  sqlite3_stmt* keep(const std::string& sql, Stmt stmt) {
    if (entries_.size() >= kCapacity) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.used < oldest->second.used) oldest = it;
      }
      entries_.erase(oldest);
    }
    sqlite3_stmt* raw = stmt.get();
    entries_.insert_or_assign(sql, Entry{std::move(stmt), ++clock_});
    return raw;
  }

 private:
  struct Entry {
    Stmt stmt;
    std::uint64_t used = 0;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t clock_ = 0;
};

// A kept statement in use: reset and its bindings cleared when the use ends,
// so it holds no read transaction and no parameter between calls.
class KeptUse {
 public:
  explicit KeptUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  KeptUse(const KeptUse&) = delete;
  KeptUse& operator=(const KeptUse&) = delete;
  ~KeptUse() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_;
};

// The first statement of `sql`, taken from `cache` or prepared (and kept when
// it is the only statement of the text). `stmt` is the statement to use; `owned`
// holds it when it is not kept.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Stmt owned;
  bool more = false;
};

Expected<Statement> statement_for(StatementCache& cache, sqlite3* conn, const std::string& sql) {
  Statement out;
  if ((out.stmt = cache.find(sql))) return out;
  auto prepared = prepare_first(conn, sql);
  if (!prepared) return fail(prepared.error());
  Prepared& first = prepared.value();
  out.more = first.more;
  if (first.stmt && !out.more) {
    out.stmt = cache.keep(sql, std::move(first.stmt));
  } else {
    out.owned = std::move(first.stmt);
    out.stmt = out.owned.get();
  }
  return out;
}

// Steps `stmt` to its end, calling `row` for each row. Returns an error text on failure.
template <class OnRow>
std::optional<std::string> step_all(sqlite3* conn, sqlite3_stmt* stmt, OnRow&& row) {
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) return errmsg(conn);
    row();
  }
}

}  // namespace

// ---- Connection --------------------------------------------------------------

Connection::~Connection() {
  if (handle_) sqlite3_close_v2(handle_);
}

Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

// ---- paths -------------------------------------------------------------------

Expected<fs::path> resolve_rel(const fs::path& data_dir, std::string_view name) {
  if (is_blank(name)) return fail("Database path is empty");
  // A NUL would end the name early in every system call and so could point
  // the command at another file than the one named.
  if (name.find('\0') != std::string_view::npos) return fail(kBadName);
  if (name.front() == '/') return fail(kBadName);
  if (has_special_component(name)) return fail(kBadName);
  return data_dir / fs::path(std::string(name));
}

bool same_path(const fs::path& a, const fs::path& b) {
  auto parts = [](const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
      const std::string s = part.string();
      if (s.empty() || (s == "." && !out.empty())) continue;
      out.push_back(s);
    }
    return out;
  };
  return parts(a) == parts(b);
}

// ---- opening -----------------------------------------------------------------

Result apply_raw_key(sqlite3* conn, std::string_view hex_key) {
  if (!is_hex_key(hex_key)) return fail(kBadKey);
  WipedString statement;
  statement.text.reserve(96);
  statement.text.append("PRAGMA key = \"x'").append(hex_key).append("'\";");
  if (auto error = exec_batch(conn, statement.text)) return fail(*error);
  return Json(nullptr);
}

Expected<Connection> open_connection(const fs::path& path, std::optional<std::string_view> hex_key, bool create) {
  if (!create) {
    // A store that went missing must not come back as an empty database that
    // any key opens: the page would take it for a store with no data at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(kFileNotFound);
  }
  const fs::path parent = path.parent_path();
  if (create && !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return fail("Cannot create " + parent.string() + ": " + system_error_text(ec));
  }

  sqlite3* raw = nullptr;
  const int flags = create ? kOpenFlags : kOpenFlags & ~SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Connection conn(raw);
  if (rc != SQLITE_OK) {
    return fail(std::string("Could not open the database file: ") + (raw ? errmsg(raw) : sqlite3_errstr(rc)));
  }

  if (hex_key) {
    auto keyed = apply_raw_key(conn.get(), *hex_key);
    if (!keyed) return fail(keyed.error());
  }

  // A wrong key, a file that is no database or a damaged one all fail here:
  // reading the schema is the first access that decrypts a page.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(conn.get(), "SELECT count(*) FROM sqlite_master", -1, &check, nullptr) != SQLITE_OK) {
    sqlite3_finalize(check);
    return fail(kWrongKey);
  }
  Stmt owned(check);
  if (sqlite3_step(check) != SQLITE_ROW) return fail(kWrongKey);
  return conn;
}

Expected<Connection> open_connection(const fs::path& path, std::span<const std::uint8_t> key) {
  if (key.size() != 32) return fail(kBadKey);
  static constexpr char kDigits[] = "0123456789abcdef";
  WipedString hex;
  hex.text.reserve(64);
  for (std::uint8_t b : key) {
    hex.text.push_back(kDigits[b >> 4]);
    hex.text.push_back(kDigits[b & 0x0F]);
  }
  return open_connection(path, std::string_view(hex.text));
}

// ---- DbState -----------------------------------------------------------------

struct Open {
  fs::path path;
  Connection conn;
  // Declared after the connection, so its statements are finalised first.
  StatementCache statements;
};

DbState::DbState() = default;
DbState::~DbState() = default;

void DbState::close_locked() { open_.reset(); }

Result DbState::open(const fs::path& data_dir, std::string_view name, const std::optional<std::string>& key,
                     bool create) {
  auto path = resolve_rel(data_dir, name);
  if (!path) return fail(path.error());

  Lock held(mutex_);
  close_locked();

  auto opened = open_connection(*path, key ? std::optional<std::string_view>(*key) : std::nullopt, create);
  if (!opened) return fail(opened.error());
  Connection conn = std::move(opened).value();
  sqlite3* c = conn.get();

  // Another connection (a backup's) may hold the file briefly: wait for it.
  if (sqlite3_busy_timeout(c, 5000) != SQLITE_OK) return fail(errmsg(c));

  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(c, "PRAGMA journal_mode = WAL", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return fail(errmsg(c));
  }
  Stmt wal(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return fail(errmsg(c));
  wal.reset();

  // Every page read from the file is decrypted and checked on its way into the
  // page cache. The default cache (2 MiB) is smaller than the indexes a report
  // walks over a year of sales, so each read would decrypt them again; 32 MiB
  // holds them, and grows only as pages are read.
  if (auto error = exec_batch(c, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -32768;")) {
    return fail(*error);
  }
  // From here on every statement is the page's: it may touch this file only.
  install_statement_guard(c);

  open_ = std::make_unique<Open>(Open{std::move(path).value(), std::move(conn), StatementCache{}});
  return Json(nullptr);
}

void DbState::close() {
  Lock held(mutex_);
  close_locked();
}

void DbState::close_if_open_on(const fs::path& path) {
  Lock held(mutex_);
  close_if_open_on(held, path);
}

void DbState::close_if_open_on(const Lock& held, const fs::path& path) {
  // A lock on another state, or none, would let the page's commands race this close.
  if (held.mutex() != &mutex_ || !held.owns_lock()) throw std::logic_error("close_if_open_on needs this state's lock");
  if (open_ && same_path(open_->path, path)) close_locked();
}

std::optional<fs::path> DbState::open_path() {
  Lock held(mutex_);
  if (!open_) return std::nullopt;
  return open_->path;
}

namespace {

// One statement on the open database, whose lock the caller holds: its change count.
Expected<std::int64_t> run_on(Open& db, const std::string& sql, const Json& params) {
  sqlite3* c = db.conn.get();
  auto values = to_sql_params(params);
  if (!values) return fail(values.error());

  auto prepared = statement_for(db.statements, c, sql);
  if (!prepared) return fail(prepared.error());
  Statement& p = prepared.value();
  const KeptUse use(p.owned ? nullptr : p.stmt);

  if (p.more) {
    if (!values->empty()) return fail("Multiple statements provided");
    p.owned.reset();
    if (auto error = exec_batch(c, sql)) return fail(*error);
    return std::int64_t{0};
  }

  if (auto error = bind_params(c, p.stmt, *values)) return fail(*error);
  if (!p.stmt) return std::int64_t{0};

  // A statement with rows (a query, a reporting pragma, RETURNING) is run to
  // its end for its effects; its count is not what the caller asked about.
  const bool has_rows = sqlite3_column_count(p.stmt) > 0;
  if (auto error = step_all(c, p.stmt, [] {})) return fail(*error);
  if (has_rows) return std::int64_t{0};
  return static_cast<std::int64_t>(sqlite3_changes64(c));
}

// One query on the open database, whose lock the caller holds: its rows as JSON objects.
Result all_on(Open& db, const std::string& sql, const Json& params) {
  sqlite3* c = db.conn.get();
  auto values = to_sql_params(params);
  if (!values) return fail(values.error());

  auto prepared = statement_for(db.statements, c, sql);
  if (!prepared) return fail(prepared.error());
  sqlite3_stmt* stmt = prepared->stmt;
  const KeptUse use(prepared->owned ? nullptr : stmt);

  if (auto error = bind_params(c, stmt, *values)) return fail(*error);
  Json rows = Json::array();
  if (!stmt) return rows;

  // The names are read at the first row: a kept statement is prepared again
  // inside its first step when the schema has changed, and "*" may then name
  // other columns.
  int count = 0;
  std::vector<std::string> names;
  bool unique = true;
  auto read_names = [&] {
    count = sqlite3_column_count(stmt);
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      std::string text = to_valid_utf8(name ? name : "");
      for (const auto& seen : names) unique = unique && seen != text;
      names.push_back(std::move(text));
    }
  };

  auto error = step_all(c, stmt, [&] {
    if (rows.empty()) read_names();
    Json row = Json::object();
    auto& fields = row.get_ref<Json::object_t&>();
    fields.reserve(names.size());
    for (int i = 0; i < count; ++i) {
      const auto& name = names[static_cast<std::size_t>(i)];
      // Columns keep their order; a repeated name keeps the later column's value.
      if (unique) {
        fields.emplace_back(name, column_json(stmt, i));
      } else {
        row[name] = column_json(stmt, i);
      }
    }
    rows.push_back(std::move(row));
  });
  if (error) return fail(*error);
  return rows;
}

Json changes_reply(std::int64_t changes) {
  Json reply = Json::object();
  reply["changes"] = changes;
  return reply;
}

}  // namespace

Expected<std::int64_t> DbState::run(const std::string& sql, const Json& params) {
  Lock held(mutex_);
  if (!open_) return fail(kNotOpen);
  if (holds_nul(sql)) return fail(kNulInSql);
  return run_on(*open_, sql, params);
}

Result DbState::all(const std::string& sql, const Json& params) {
  Lock held(mutex_);
  if (!open_) return fail(kNotOpen);
  if (holds_nul(sql)) return fail(kNulInSql);
  return all_on(*open_, sql, params);
}

Result DbState::batch(const std::vector<SqlStatement>& statements, bool begin, bool commit) {
  // One lock for the whole list: no other command's statement can come between.
  Lock held(mutex_);
  if (!open_) return fail(kNotOpen);
  sqlite3* c = open_->conn.get();
  if (begin) {
    if (auto error = exec_batch(c, "BEGIN IMMEDIATE")) return fail(*error);
  }
  Json reply = Json::object();
  Json& results = reply["results"] = Json::array();
  auto failed = [&](std::size_t index, const std::string& error) {
    reply["failed"] = Json{{"index", index}, {"error", error}};
    return reply;
  };
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const auto& statement = statements[i];
    if (holds_nul(statement.sql)) return failed(i, kNulInSql);
    if (statement.rows) {
      auto rows = all_on(*open_, statement.sql, statement.params);
      if (!rows) return failed(i, rows.error());
      results.push_back(std::move(rows).value());
    } else {
      auto changes = run_on(*open_, statement.sql, statement.params);
      if (!changes) return failed(i, changes.error());
      results.push_back(changes_reply(*changes));
    }
  }
  if (commit) {
    if (auto error = exec_batch(c, "COMMIT")) return failed(statements.size(), *error);
  }
  return reply;
}

Result DbState::exec(const std::string& sql) {
  Lock held(mutex_);
  if (!open_) return fail(kNotOpen);
  if (auto error = exec_batch(open_->conn.get(), sql)) return fail(*error);
  return Json(nullptr);
}

// ---- commands ----------------------------------------------------------------

Result db_open(DbState& state, const fs::path& data_dir, const std::string& path,
               const std::optional<std::string>& key, bool create) {
  return state.open(data_dir, path, key, create);
}

Result db_close(DbState& state) {
  state.close();
  return Json(nullptr);
}

Result db_run(DbState& state, const std::string& sql, const std::optional<Json>& params) {
  auto changes = state.run(sql, params.value_or(Json(nullptr)));
  if (!changes) return fail(changes.error());
  return changes_reply(*changes);
}

Result db_all(DbState& state, const std::string& sql, const std::optional<Json>& params) {
  return state.all(sql, params.value_or(Json(nullptr)));
}

Result db_batch(DbState& state, const std::vector<SqlStatement>& statements, bool begin, bool commit) {
  return state.batch(statements, begin, commit);
}

Result db_begin(DbState& state) { return state.exec("BEGIN IMMEDIATE"); }
Result db_commit(DbState& state) { return state.exec("COMMIT"); }
Result db_rollback(DbState& state) { return state.exec("ROLLBACK"); }

}  // namespace kavra::db
