#include "backup_create.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <future>
#include <thread>

#include "atomic_file.h"
#include "backup_format.h"
#include "backup_partials.h"
#include "backup_stream.h"
#include "codec.h"
#include "config.h"
#include "crypto.h"
#include "db.h"
#include "offset_vfs.h"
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

// Removes the side files a database at `path` may have made, when the scope ends.
class SideFilesGuard {
 public:
  explicit SideFilesGuard(fs::path path) : path_(std::move(path)) {}
  ~SideFilesGuard() {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      atomic_file::remove_quietly(fs::path(path_.native() + suffix));
    }
  }
  SideFilesGuard(const SideFilesGuard&) = delete;
  SideFilesGuard& operator=(const SideFilesGuard&) = delete;

 private:
  fs::path path_;
};

std::string sqlite_error(sqlite3* conn, int rc) { return conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc); }

// The source is read inside one read transaction for the whole copy. Without
// it, every commit by the page's connection between two steps restarts the
// copy from the first page, and a store that is written to every few hundred
// milliseconds would never finish its backup. In WAL mode the open read
// transaction does not hold up those writers; it only pins the copy's snapshot.
class PinnedRead {
 public:
  explicit PinnedRead(sqlite3* conn) : conn_(conn) {}
  PinnedRead(const PinnedRead&) = delete;
  PinnedRead& operator=(const PinnedRead&) = delete;
  ~PinnedRead() {
    if (open_) sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Begins the read; the copy's size in bytes (its pages as they are now), or the error text.
  Expected<std::uint64_t> begin() {
    if (sqlite3_exec(conn_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return fail(sqlite3_errmsg(conn_));
    }
    open_ = true;
    const auto pages = integer("PRAGMA page_count");
    const auto page_size = integer("PRAGMA page_size");
    if (!pages || !page_size) return fail(sqlite3_errmsg(conn_));
    return *pages * *page_size;
  }

 private:
  std::optional<std::uint64_t> integer(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::uint64_t> value;
    if (sqlite3_prepare_v2(conn_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      value = static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return value;
  }

  sqlite3* conn_;
  bool open_ = false;
};

Expected<std::monostate> copy_pages(sqlite3* src, sqlite3* dst) {
  sqlite3_backup* job = sqlite3_backup_init(dst, "main", src, "main");
  if (!job) return fail("Backup failed: " + std::string(sqlite3_errmsg(dst)));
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

Expected<Sealed> seal_store_key(const Expected<crypto::SecureBytes>& wrapping,
                                const crypto::SecureBytes& store_key, const crypto::SecureBytes& nonce,
                                const Digest& digest) {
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

namespace {

// Whether the database file itself holds exactly the state that `src`'s open
// read transaction sees, and will hold it until that transaction ends. Asked
// of a second connection once the read has begun: a passive checkpoint moves
// what it may from the log into the file, never past a reader's state, and
// reports how many logged pages there are and how many the file holds. When
// they are equal, every page of the read state is in the file, and no later
// checkpoint may overwrite one while the read lasts.
bool file_holds_read_state(sqlite3* probe) {
  sqlite3_stmt* stmt = nullptr;
  bool holds = false;
  if (sqlite3_prepare_v2(probe, "PRAGMA wal_checkpoint(PASSIVE)", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const auto busy = sqlite3_column_int64(stmt, 0);
    const auto logged = sqlite3_column_int64(stmt, 1);
    const auto moved = sqlite3_column_int64(stmt, 2);
    holds = busy == 0 && logged >= 0 && logged == moved;
  }
  sqlite3_finalize(stmt);
  return holds;
}

// The pages as the file holds them, still encrypted, copied to their place and hashed on the way.
Expected<Snapshot> copy_file_pages(const fs::path& db_path, const Placement& where, std::uint64_t bytes) {
  std::error_code ec;
  auto in = atomic_file::open_read(db_path, ec);
  if (!in) return fail("Cannot read the snapshot: " + system_error_text(ec));
  atomic_file::Fd out(::open(where.file.c_str(), O_WRONLY | O_CLOEXEC));
  if (out.get() < 0 || ::lseek(out.get(), static_cast<off_t>(where.offset), SEEK_SET) < 0) {
    return write_failed({errno, std::generic_category()});
  }
  const StreamOutcome copied = stream_bytes(in->get(), out.get(), bytes);
  if (copied.fault == StreamOutcome::Fault::kRead) return fail("Cannot read the snapshot: " + system_error_text(copied.ec));
  if (copied.fault == StreamOutcome::Fault::kWrite) return write_failed(copied.ec);
  if (copied.bytes != bytes) return fail("Cannot read the snapshot: the database file is shorter than its pages");
  return Snapshot{bytes, copied.digest};
}

}  // namespace

Expected<Snapshot> snapshot(const fs::path& db_path, const std::string& key, const Place& place) {
  auto src = db::open_connection(db_path, std::optional<std::string_view>(key));
  if (!src) return fail(src.error());
  sqlite3_busy_timeout(src->get(), 5000);
  // A second connection moves the log into the file first, so that the file
  // alone holds the state the copy reads, as a rule; see file_holds_read_state.
  auto probe = db::open_connection(db_path, std::optional<std::string_view>(key));
  if (!probe) return fail(probe.error());
  sqlite3_exec(probe->get(), "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);

  PinnedRead read(src->get());
  auto bytes = read.begin();
  if (!bytes) return fail("Backup failed: " + bytes.error());
  auto where = place(*bytes);
  if (!where) return fail(where.error());

  // The pages are encrypted with the store key, which the copy keeps: when the
  // file holds the read state, its bytes are the copy, and the pages need
  // neither decrypting nor encrypting again.
  if (file_holds_read_state(probe->get())) return copy_file_pages(db_path, *where, *bytes);

  sqlite3* raw = nullptr;
  const std::string uri = offset_uri(where->file, where->offset);
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, db::kOpenFlags, offset_vfs());
  db::Connection dst(raw);
  if (rc != SQLITE_OK) return fail(sqlite_error(raw, rc));
  if (auto keyed = db::apply_raw_key(dst.get(), key); !keyed) return fail(keyed.error());
  // The copy lives inside a file that is synced whole once it is finished, so
  // neither a journal nor a sync of every step is of any use here.
  sqlite3_exec(dst.get(), "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF;", nullptr, nullptr, nullptr);
  if (auto copied = copy_pages(src->get(), dst.get()); !copied) return fail(copied.error());
  return Snapshot{*bytes, std::nullopt};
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

  // 1. The hidden file, and the consistent copy written once, straight to its
  // place after the header. The header's length is fixed as soon as the copy's
  // size is known (every field that depends on the copy has a fixed width).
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

  // The wrapping key does not depend on the copy, so it is derived while the
  // copy is made (the future waits for it on every way out).
  auto wrapping = std::async(std::launch::async, [&req, &salt] {
    return crypto::derive_key(crypto::bytes_of(req.passphrase), salt, kKdf);
  });

  // Partial files that killed backups left here cost a store's size each.
  remove_stale_partials(dir);
  auto staged = atomic_file::StagedFile::create_unique(dir, ".kavra-backup-", ".part", ec);
  if (!staged) return write_failed(ec);
  hold_partial(staged->fd());
  // A journal would sit beside the hidden file; none is made, but none may stay either.
  SideFilesGuard side_files(staged->path());
  std::uint32_t header_bytes = 0;
  auto place = [&](std::uint64_t db_bytes) -> Expected<Placement> {
    header.db_bytes = db_bytes;
    std::string text;
    try {
      text = encode_header(header);
    } catch (const Json::exception& e) {
      return fail(e.what());
    }
    if (text.size() > kMaxHeaderBytes) return fail("Backup failed: the store name is too long");
    header_bytes = static_cast<std::uint32_t>(text.size());
    return Placement{staged->path(), kPreambleBytes + header_bytes};
  };
  auto copied = snapshot(*db_path, req.key, place);
  if (!copied) return fail(copied.error());
  const std::uint64_t body_bytes = copied->bytes;

  // 2. The copy's digest, read back from the file (from the page cache, as a
  // rule) when the copy was not hashed on its way.
  Digest digest{};
  if (copied->digest) {
    digest = *copied->digest;
  } else {
    auto snap = atomic_file::open_read(staged->path(), ec);
    if (snap && ::lseek(snap->get(), static_cast<off_t>(kPreambleBytes + header_bytes), SEEK_SET) < 0) {
      ec = {errno, std::generic_category()};
    }
    if (!snap || ec) return fail("Cannot read the snapshot: " + system_error_text(ec));
    const StreamOutcome body = stream_to_end(snap->get(), std::nullopt);
    if (body.fault != StreamOutcome::Fault::kNone) return fail("Cannot read the snapshot: " + system_error_text(body.ec));
    if (body.bytes != body_bytes) return fail("Cannot read the snapshot: the snapshot changed while it was copied");
    digest = body.digest;
  }

  // The copy goes to disk while the wrapping key may still be in the making;
  // the sync of the finished file is then left with the header alone.
  if (::fdatasync(staged->fd()) != 0) return write_failed({errno, std::generic_category()});

  // 3. Seal the store key to this very snapshot and write the real header.
  auto sealed = seal_store_key(wrapping.get(), store_key.value(), nonce, digest);
  if (!sealed) return fail(sealed.error());
  header.wrapped_key = sealed->wrapped_key;
  header.db_sha256 = codec::hex_encode(digest);
  const std::string header_text = encode_header(header);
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
  reply["bytes"] = kPreambleBytes + header_bytes + body_bytes;
  return reply;
}

}  // namespace kavra::backup
