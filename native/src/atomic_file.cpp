#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "codec.h"
#include "crypto.h"

namespace kavra::atomic_file {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::string random_hex(std::size_t bytes) { return codec::hex_encode(crypto::random_bytes(bytes).span()); }

// rename(2) that refuses to replace, for file systems without RENAME_NOREPLACE:
// a hard link fails when the name is taken, and only then is the old name
// dropped. When the old name cannot be dropped the link is taken back, so the
// file never ends up under both names.
std::error_code link_then_unlink(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return {};
    const std::error_code err = last_error();
    ::unlink(to.c_str());
    return err;
  }
  const int err = errno;
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return {err, std::generic_category()};
  // No hard links either (FAT on a memory stick): check, then rename. Only a
  // concurrent writer of the very same name could slip in between.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

}  // namespace

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

std::error_code Fd::close() {
  if (fd_ < 0) return {};
  const int fd = release();
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

std::optional<Fd> open_read(const fs::path& path, std::error_code& ec) {
  if (has_nul(path.native())) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    ec = last_error();
    return std::nullopt;
  }
  // Back to blocking reads: O_NONBLOCK was only there so a FIFO cannot hang the open.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  ec.clear();
  return fd;
}

bool read_exact(int fd, std::span<std::uint8_t> out, std::error_code& ec) {
  ec.clear();
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = last_error();
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code sync_dir(const fs::path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return last_error();  // EINVAL: the file system cannot sync folders
  return {};
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (has_nul(from.native()) || has_nul(to.native())) return std::make_error_code(std::errc::invalid_argument);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EINVAL || errno == ENOSYS) return link_then_unlink(from, to);
  return last_error();
}

void remove_quietly(const fs::path& path) {
  if (!has_nul(path.native())) ::unlink(path.c_str());
}

std::optional<StagedFile> StagedFile::create(const fs::path& path, std::error_code& ec) {
  if (has_nul(path.native())) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    ec = last_error();
    return std::nullopt;
  }
  ec.clear();
  return StagedFile(path, std::move(fd));
}

std::optional<StagedFile> StagedFile::create_unique(const fs::path& dir, std::string_view prefix,
                                                    std::string_view suffix, std::error_code& ec) {
  // 48 random bits: a collision is already unlikely; a few draws make it vanishing.
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto file = create(dir / (std::string(prefix) + random_hex(6) + std::string(suffix)), ec);
    if (file || ec != std::errc::file_exists) return file;
  }
  return std::nullopt;
}

StagedFile::~StagedFile() {
  fd_ = Fd();
  if (owned_ && !path_.empty()) remove_quietly(path_);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)), owned_(other.owned_) {
  other.owned_ = false;
  other.path_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    fd_ = Fd();
    if (owned_ && !path_.empty()) remove_quietly(path_);
    path_ = std::move(other.path_);
    fd_ = std::move(other.fd_);
    owned_ = other.owned_;
    other.owned_ = false;
    other.path_.clear();
  }
  return *this;
}

std::error_code StagedFile::finish() {
  if (::fsync(fd_.get()) != 0) return last_error();
  return fd_.close();
}

Placed StagedFile::replace(const fs::path& target) {
  if (has_nul(target.native())) return {std::make_error_code(std::errc::invalid_argument), {}};
  if (::rename(path_.c_str(), target.c_str()) != 0) return {last_error(), {}};
  owned_ = false;
  return {{}, sync_dir(target.parent_path())};
}

Placed StagedFile::publish_new(const fs::path& target) {
  if (auto ec = rename_no_replace(path_, target)) return {ec, {}};
  owned_ = false;
  return {{}, sync_dir(target.parent_path())};
}

}  // namespace kavra::atomic_file
