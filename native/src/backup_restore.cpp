#include "backup_restore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "atomic_file.h"
#include "backup_format.h"
#include "backup_stream.h"
#include "codec.h"
#include "crypto.h"
#include "text.h"

namespace kavra::backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

fs::path sidecar(const fs::path& path, const char* suffix) { return fs::path(path.native() + suffix); }

void remove_side_files(const fs::path& path) {
  for (const char* suffix : kSideSuffixes) atomic_file::remove_quietly(sidecar(path, suffix));
}

Failure read_failed(const std::error_code& ec) { return fail("Cannot read the backup file: " + system_error_text(ec)); }
Failure restore_write_failed(const std::error_code& ec) {
  return fail("Cannot write the restored database: " + system_error_text(ec));
}

// What the integrity checks establish about the file before the password is tried.
struct Checked {
  Header header;
  off_t body_offset = 0;
  Digest digest{};
  std::vector<std::uint8_t> salt, nonce, wrapped;
};

Expected<Checked> check_file(int fd) {
  auto read = read_header_from(fd);
  if (!read) return fail(read.error());
  Checked c;
  c.header = std::move(read.value().header);
  c.body_offset = static_cast<off_t>(kPreambleBytes + read->header_bytes);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return read_failed({errno, std::generic_category()});
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < static_cast<std::uint64_t>(c.body_offset) || size - c.body_offset != c.header.db_bytes) {
    return fail(kCorrupt);
  }
  const StreamOutcome body = stream_to_end(fd, std::nullopt);
  if (body.fault != StreamOutcome::Fault::kNone) return read_failed(body.ec);
  if (body.bytes != c.header.db_bytes || codec::hex_encode(body.digest) != c.header.db_sha256) return fail(kCorrupt);
  c.digest = body.digest;

  auto salt = codec::base64_decode(c.header.salt);
  auto nonce = codec::base64_decode(c.header.nonce);
  auto wrapped = codec::base64_decode(c.header.wrapped_key);
  if (!salt || !nonce || !wrapped || nonce->size() != crypto::kNonceBytes) return fail(kCorrupt);
  const Header& h = c.header;
  if (h.kdf_t > kMaxKdfT || h.kdf_m > kMaxKdfM || h.kdf_p > kMaxKdfP || salt->size() < crypto::kMinSaltBytes) {
    return fail(kCorrupt);
  }
  c.salt = std::move(*salt);
  c.nonce = std::move(*nonce);
  c.wrapped = std::move(*wrapped);
  return c;
}

Expected<crypto::SecureBytes> unseal(const Checked& c, const std::string& passphrase) {
  const crypto::KdfParams params{c.header.kdf_m, c.header.kdf_t, c.header.kdf_p};
  auto wrapping = crypto::derive_key(crypto::bytes_of(passphrase), c.salt, params);
  if (!wrapping) return fail(wrapping.error());
  auto key = crypto::open(wrapping.value(), c.nonce, c.wrapped, aad(c.digest));
  if (!key) return fail("Wrong passphrase");
  return std::move(*key);
}

// Copies the body into `staged`, hashing it again: the seal was proven against
// the first reading, so a file that changed since then is refused.
Expected<std::monostate> copy_body(int fd, const Checked& c, atomic_file::StagedFile& staged) {
  if (::lseek(fd, c.body_offset, SEEK_SET) < 0) return read_failed({errno, std::generic_category()});
  const StreamOutcome copy = stream_to_end(fd, staged.fd());
  if (copy.fault == StreamOutcome::Fault::kRead) return read_failed(copy.ec);
  if (copy.fault == StreamOutcome::Fault::kWrite) return restore_write_failed(copy.ec);
  if (copy.bytes != c.header.db_bytes || copy.digest != c.digest) return fail(kCorrupt);
  if (auto ec = staged.finish()) return restore_write_failed(ec);
  return std::monostate{};
}

}  // namespace

Result restore(db::DbState& state, const fs::path& data_dir, const std::string& path, const std::string& passphrase,
               const std::string& name) {
  auto target = db::resolve_rel(data_dir, name);
  if (!target) return fail(target.error());

  // One open file for every reading, so the header, the checks and the copy
  // all see the same file even if the path is replaced meanwhile.
  std::error_code ec;
  auto fd = atomic_file::open_read(fs::path(path), ec);
  if (!fd) return fail("Cannot open the backup file: " + system_error_text(ec));
  struct stat st {};
  if (::fstat(fd->get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail("Cannot open the backup file: " + errno_text(EISDIR));
  }
  auto checked = check_file(fd->get());
  if (!checked) return fail(checked.error());
  auto key = unseal(*checked, passphrase);
  if (!key) return fail(key.error());

  const fs::path folder = target->parent_path();
  fs::create_directories(folder, ec);
  if (ec) return fail("Cannot create " + folder.string() + ": " + system_error_text(ec));
  const fs::path temp(target->native() + ".restore-tmp");
  atomic_file::remove_quietly(temp);  // left over from an interrupted attempt
  remove_side_files(temp);
  auto staged = atomic_file::StagedFile::create(temp, ec);
  if (!staged) return restore_write_failed(ec);
  if (auto copied = copy_body(fd->get(), *checked, *staged); !copied) return fail(copied.error());

  {
    auto probe = db::open_connection(temp, key->span());
    if (!probe) {
      remove_side_files(temp);
      return fail("The backup's database could not be opened: " + probe.error());
    }
  }
  remove_side_files(temp);

  // The page is kept out from closing the target until the new file is in
  // place, so it cannot reopen the old one (and make new side files) in between.
  {
    auto lock = state.lock();
    state.close_if_open_on(lock, *target);
    remove_side_files(*target);
    // A folder sync that fails after the rename does not undo it: the restored
    // file is in place and opens with the key, which the caller needs now.
    if (auto err = staged->replace(*target).moved) {
      remove_side_files(temp);
      return fail("Cannot replace the database file: " + system_error_text(err));
    }
  }

  Json reply = Json::object();
  reply["key"] = codec::hex_encode(key->span());
  return reply;
}

}  // namespace kavra::backup
