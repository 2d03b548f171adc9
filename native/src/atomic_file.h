// Durable file creation and replacement: a file is written under a name nobody
// else uses, forced to stable storage, and only then moved into place, with the
// folder synchronised after the move. A crash at any point leaves either the old
// state or the complete new file under its final name, never half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace kavra::atomic_file {

// True when `text` holds a NUL byte. Such a path would be cut short at the NUL by
// every system call and could name another file than the one that was checked.
bool has_nul(std::string_view text);

// An open file descriptor, closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports a failed close (on some file systems the last write error shows up here).
  std::error_code close();

 private:
  int fd_ = -1;
};

// Opens `path` for reading (following links). A FIFO or device cannot block the
// caller: the open does not wait for a writer.
std::optional<Fd> open_read(const std::filesystem::path& path, std::error_code& ec);

// Reads exactly `out.size()` bytes; false with `ec` empty when the file ends first.
bool read_exact(int fd, std::span<std::uint8_t> out, std::error_code& ec);

// Writes all of `bytes`, retrying short writes and interruptions.
std::error_code write_all(int fd, std::span<const std::uint8_t> bytes);

// Forces a folder's entries (a rename, a new name) to stable storage.
std::error_code sync_dir(const std::filesystem::path& dir);

// Renames `from` to `to` only when nothing exists at `to` (file_exists otherwise).
// Never replaces a file, even when another process creates `to` at the same moment.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes `path`, ignoring every error (used for clean-up of our own temporary files).
void remove_quietly(const std::filesystem::path& path);

// What moving a finished file into place did. When `moved` holds an error the
// file is still under its temporary name. Otherwise it is in place under its
// final name, and `synced` holds the folder sync's failure, if any: the file is
// there, but its new name may not survive a power cut.
struct Placed {
  std::error_code moved;
  std::error_code synced;
};

// A new file being written under a temporary name. It is removed when the object
// goes away, unless it has been moved into place.
class StagedFile {
 public:
  // Creates exactly `path` (write-only, 0666 before the umask); file_exists when
  // anything is already there, which is then left untouched.
  static std::optional<StagedFile> create(const std::filesystem::path& path, std::error_code& ec);
  // Creates `dir` / (prefix + 12 random lower-case hex digits + suffix), drawing a
  // new name when one is taken.
  static std::optional<StagedFile> create_unique(const std::filesystem::path& dir, std::string_view prefix,
                                                 std::string_view suffix, std::error_code& ec);

  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  std::error_code write(std::span<const std::uint8_t> bytes) { return write_all(fd_.get(), bytes); }
  // fsync, then close: the contents are on stable storage before any rename.
  std::error_code finish();
  // Renames the finished file over `target` in one step, then syncs the folder.
  Placed replace(const std::filesystem::path& target);
  // Moves the finished file to `target` only if that name is free, then syncs the folder.
  Placed publish_new(const std::filesystem::path& target);
  // Keeps the file where it is: the destructor will not remove it.
  void keep() { owned_ = false; }

 private:
  StagedFile(std::filesystem::path path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::filesystem::path path_;
  Fd fd_;
  bool owned_ = true;
};

}  // namespace kavra::atomic_file
