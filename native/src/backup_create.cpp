#include "backup_create.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include "atomic_file.h"
#include "backup_format.h"
#include "backup_stream.h"
#include "codec.h"
#include "config.h"
#include "crypto.h"
#include "db.h"
#include "text.h"

namespace kavra::backup {

namespace fs = std::filesystem;

namespace {

constexpr crypto::KdfParams kKdf{65536, 3, 1};
constexpr std::size_t kSaltBytes = 16;
constexpr int kPagesPerStep = 256;
constexpr auto kStepPause = std::chrono::milliseconds(5);
constexpr int kMaxSuffix = 100;

Failure write_failed(const std::error_code& ec) {
  return fail("Cannot write the backup file: " + system_error_text(ec));
}

// Removes a database file and its side files when the scope ends.
class DatabaseFilesGuard {
 public:
  explicit DatabaseFilesGuard(fs::path path) : path_(std::move(path)) {}
  ~DatabaseFilesGuard() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      atomic_file::remove_quietly(fs::path(path_.native() + suffix));
    }
  }
  DatabaseFilesGuard(const DatabaseFilesGuard&) = delete;
  DatabaseFilesGuard& operator=(const DatabaseFilesGuard&) = delete;

 private:
  fs::path path_;
};

std::string sqlite_error(sqlite3* conn, int rc) { return conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc); }

// The source is read inside one read transaction for the whole copy. Without
// it, every commit by the page's connection between two steps restarts the
// copy from the first page, and a store that is written to every few hundred
// milliseconds would never finish its backup. In WAL mode the open read
// transaction does not hold up those writers; it only pins the copy's snapshot.
Expected<std::monostate> copy_pages(sqlite3* src, sqlite3* dst) {
  if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("Backup failed: " + std::string(sqlite3_errmsg(src)));
  }
  sqlite3_backup* job = sqlite3_backup_init(dst, "main", src, "main");
  if (!job) {
    sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail("Backup failed: " + std::string(sqlite3_errmsg(dst)));
  }
  int rc = SQLITE_OK;
  for (;;) {
    rc = sqlite3_backup_step(job, kPagesPerStep);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    // The read transaction keeps writers and this copy apart, so only a lock
    // held elsewhere is worth waiting for; between plain steps nothing is.
    if (rc != SQLITE_OK) std::this_thread::sleep_for(kStepPause);
  }
  const int finish_rc = sqlite3_backup_finish(job);
  sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);  // ends the read transaction
  if (rc != SQLITE_DONE || finish_rc != SQLITE_OK) {
    return fail("Backup failed: " + std::string(finish_rc != SQLITE_OK ? sqlite3_errmsg(dst) : sqlite3_errstr(rc)));
  }
  return std::monostate{};
}

std::string numbered_name(const std::string& stamp, int n) {
  // Appended piece by piece: GCC 12 at -O2 and above misreads the temporaries
  // of a one-expression concatenation as overlapping copies (-Werror=restrict).
  std::string name = "kavra-backup-" + stamp;
  if (n != 0) name.append("-").append(std::to_string(n));
  name.append(".kvb");
  return name;
}

// Gives the finished hidden file its final name: the first free one of the
// plain name and "-1" to "-100". Nothing that exists is ever replaced.
Expected<fs::path> publish(atomic_file::StagedFile& staged, const fs::path& dir, const std::string& stamp) {
  for (int n = 0; n <= kMaxSuffix; ++n) {
    fs::path target = dir / numbered_name(stamp, n);
    const atomic_file::Placed placed = staged.publish_new(target);
    if (placed.synced) {
      return fail("The backup was saved as " + to_valid_utf8(target.native()) +
                  ", but the folder could not be synced to disk: " + system_error_text(placed.synced));
    }
    if (!placed.moved) return target;
    if (placed.moved != std::errc::file_exists) return write_failed(placed.moved);
  }
  return write_failed(std::make_error_code(std::errc::file_exists));
}

struct Sealed {
  std::string wrapped_key;  // base64
};

Expected<Sealed> seal_store_key(const std::string& passphrase, const crypto::SecureBytes& store_key,
                                const crypto::SecureBytes& salt, const crypto::SecureBytes& nonce,
                                const Digest& digest) {
  auto wrapping = crypto::derive_key(crypto::bytes_of(passphrase), salt, kKdf);
  if (!wrapping) return fail(wrapping.error());
  auto sealed = crypto::seal(wrapping.value(), nonce, store_key, aad(digest));
  if (!sealed) return fail(sealed.error());
  return Sealed{codec::base64_encode(sealed.value())};
}

}  // namespace

Stamp utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char file[64];
  char created[64];
  std::snprintf(file, sizeof file, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return {file, created};
}

Expected<std::monostate> snapshot(const fs::path& db_path, const std::string& key, const fs::path& temp) {
  auto src = db::open_connection(db_path, std::optional<std::string_view>(key));
  if (!src) return fail(src.error());
  sqlite3_busy_timeout(src->get(), 5000);

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(temp.c_str(), &raw, db::kOpenFlags, nullptr);
  db::Connection dst(raw);
  if (rc != SQLITE_OK) return fail(sqlite_error(raw, rc));
  if (auto keyed = db::apply_raw_key(dst.get(), key); !keyed) return fail(keyed.error());
  // The snapshot is a scratch file that is copied and deleted: durability comes
  // from the sync of the finished backup, not from syncing every step here.
  sqlite3_exec(dst.get(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  return copy_pages(src->get(), dst.get());
}

Result create(const CreateRequest& req, const CreateHooks& hooks) {
  if (req.passphrase.empty()) return fail("Passphrase is empty");
  auto store_key = crypto::parse_hex_key(req.key);
  if (!store_key) return fail(store_key.error());
  auto db_path = db::resolve_rel(req.data_dir, req.name);
  if (!db_path) return fail(db_path.error());

  const fs::path dir(req.dir);
  std::error_code ec;
  if (atomic_file::has_nul(req.dir))
    ec = std::make_error_code(std::errc::invalid_argument);
  else
    fs::create_directories(dir, ec);
  if (ec) return fail("Cannot create " + req.dir + ": " + system_error_text(ec));

  struct stat st {};
  if (::stat(db_path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail("Database file not found: " + db_path->string());
  }

  // 1. The consistent copy, in a hidden scratch file that is always removed.
  auto scratch = atomic_file::StagedFile::create_unique(dir, ".kavra-backup-", ".tmp", ec);
  if (!scratch) return write_failed(ec);
  scratch->keep();  // the guard below removes it together with its side files
  DatabaseFilesGuard scratch_guard(scratch->path());
  if ((ec = scratch->finish())) return write_failed(ec);
  if (auto copied = snapshot(*db_path, req.key, scratch->path()); !copied) return fail(copied.error());

  auto snap = atomic_file::open_read(scratch->path(), ec);
  struct stat snap_st {};
  if (snap && ::fstat(snap->get(), &snap_st) != 0) ec = {errno, std::generic_category()};
  if (!snap || ec) return fail("Cannot read the snapshot: " + system_error_text(ec));

  // 2. The header's length is fixed before the digest is known (every field
  // that depends on it has a fixed width), so the snapshot is hashed while it
  // is copied, in one pass, straight to its place after the header.
  const Stamp stamp = utc_stamp(hooks.now ? hooks.now() : std::chrono::system_clock::now());
  const auto salt = crypto::random_bytes(kSaltBytes);
  const auto nonce = crypto::random_bytes(crypto::kNonceBytes);
  Header header;
  header.created_at = stamp.created_at;
  header.app_version = config::kVersion;
  header.store_name = req.store_name;
  header.kdf_m = kKdf.m_kib;
  header.kdf_t = kKdf.t;
  header.kdf_p = kKdf.p;
  header.salt = codec::base64_encode(salt.span());
  header.nonce = codec::base64_encode(nonce.span());
  header.wrapped_key = std::string(64, 'A');  // placeholders of the final widths
  header.db_sha256 = std::string(64, '0');
  header.db_bytes = static_cast<std::uint64_t>(snap_st.st_size);
  std::string header_text;
  try {
    header_text = encode_header(header);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (header_text.size() > kMaxHeaderBytes) return fail("Backup failed: the store name is too long");
  const auto header_bytes = static_cast<std::uint32_t>(header_text.size());

  auto staged = atomic_file::StagedFile::create_unique(dir, ".kavra-backup-", ".part", ec);
  if (!staged) return write_failed(ec);
  if (::lseek(staged->fd(), static_cast<off_t>(kPreambleBytes + header_bytes), SEEK_SET) < 0) {
    return write_failed({errno, std::generic_category()});
  }
  const StreamOutcome body = stream_to_end(snap->get(), staged->fd());
  if (body.fault == StreamOutcome::Fault::kRead) return fail("Cannot read the snapshot: " + system_error_text(body.ec));
  if (body.fault == StreamOutcome::Fault::kWrite) return write_failed(body.ec);
  if (body.bytes != header.db_bytes) return fail("Cannot read the snapshot: the snapshot changed while it was copied");

  // 3. Seal the store key to this very snapshot and write the real header.
  auto sealed = seal_store_key(req.passphrase, store_key.value(), salt, nonce, body.digest);
  if (!sealed) return fail(sealed.error());
  header.wrapped_key = sealed->wrapped_key;
  header.db_sha256 = codec::hex_encode(body.digest);
  header_text = encode_header(header);
  if (header_text.size() != header_bytes) return fail("Backup failed: the header changed size");
  const auto pre = preamble(header_bytes);
  if (::lseek(staged->fd(), 0, SEEK_SET) < 0) return write_failed({errno, std::generic_category()});
  if ((ec = staged->write(pre))) return write_failed(ec);
  if ((ec = staged->write({reinterpret_cast<const std::uint8_t*>(header_text.data()), header_text.size()}))) {
    return write_failed(ec);
  }
  if ((ec = staged->finish())) return write_failed(ec);

  // 4. Only a complete, synced file ever carries a backup's name.
  if (hooks.before_publish) hooks.before_publish();
  auto final_path = publish(*staged, dir, stamp.file);
  if (!final_path) return fail(final_path.error());

  Json reply = Json::object();
  reply["path"] = to_valid_utf8(final_path->native());
  reply["bytes"] = kPreambleBytes + header_bytes + body.bytes;
  return reply;
}

}  // namespace kavra::backup
