#include "kv_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "text.h"

namespace kavra::shell {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string cannot_write(const fs::path& target, int err) {
  return "Could not write the store file " + target.string() + ": " + errno_text(err);
}

}  // namespace

Expected<fs::path> store_file_path(const fs::path& base, std::string_view name) {
  constexpr std::string_view kExtension = ".json";
  constexpr std::size_t kMaxName = 255;
  const bool plain_name = name.size() > kExtension.size() && name.size() <= kMaxName && name.ends_with(kExtension) &&
                          std::isalnum(static_cast<unsigned char>(name.front())) &&
                          std::all_of(name.begin(), name.end(), [](unsigned char c) {
                            return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                          });
  if (!plain_name) {
    return fail("Store path must be the name of a .json settings file in the app data directory: " + std::string(name));
  }
  return base / std::string(name);
}

std::optional<std::string> write_file_atomically(const fs::path& target, std::string_view contents) {
  const fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "Could not create " + folder.string() + ": " + system_error_text(ec);

  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return cannot_write(target, errno);
  auto discard = [&](int err) {
    ::unlink(temp.c_str());
    return cannot_write(target, err);
  };
  if (::fchmod(fd.get(), 0600) != 0 || !write_all(fd.get(), contents) || ::fsync(fd.get()) != 0) {
    return discard(errno);
  }
  if (::close(fd.release()) != 0) return discard(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return discard(errno);
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return std::nullopt;
}

Expected<std::shared_ptr<KvStore>> KvStore::open(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return std::make_shared<KvStore>(file, Json::object());
  // Never through a link or into anything but a plain file: only a settings
  // file of the store's own is ever read or set aside.
  if (!ec && status.type() != fs::file_type::regular) {
    return fail("Could not read the store file " + file.string() + ": it is not a plain file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("Could not read the store file " + file.string() + ": " + errno_text(errno));
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json entries = Json::parse(buffer.str(), nullptr, false);
  std::optional<std::string> set_aside;
  if (entries.is_discarded() || !entries.is_object()) {
    fs::path aside = file;
    aside += ".corrupt";
    fs::rename(file, aside, ec);
    if (ec) return fail("Could not read the store file " + file.string() + ": it is not a JSON object");
    std::cerr << "kavra: the store file " << file.string() << " was not a JSON object; kept it as " << aside.string()
              << " and started empty\n";
    entries = Json::object();
    set_aside = aside.filename().string();
  }
  return std::make_shared<KvStore>(file, std::move(entries), std::move(set_aside));
}

std::optional<Json> KvStore::get(const std::string& key) const {
  std::lock_guard lock(entries_mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

void KvStore::set(const std::string& key, Json value) {
  std::lock_guard lock(entries_mutex_);
  entries_[key] = std::move(value);
}

Result KvStore::save() {
  std::lock_guard write_lock(write_mutex_);
  std::string text;
  {
    std::lock_guard lock(entries_mutex_);
    text = entries_.dump(2, ' ', false, Json::error_handler_t::replace);
  }
  text += '\n';
  if (auto error = write_file_atomically(path_, text)) return fail(*error);
  return Json(nullptr);
}

}  // namespace kavra::shell
