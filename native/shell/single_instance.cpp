#include "single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace kavra::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFile = "instance.lock";
constexpr const char* kAnswer = "ok\n";
constexpr auto kAnswerWait = std::chrono::seconds(3);
constexpr auto kRetryPause = std::chrono::milliseconds(100);

enum class LockState { Acquired, Taken, Unavailable };

struct LockAttempt {
  LockState state;
  int fd = -1;
};

// The lock lives on an open file: it needs no write access to a folder that
// is read-only for this user, as long as the file is there to be opened.
LockAttempt try_lock(const fs::path& file) {
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {LockState::Unavailable};
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {LockState::Acquired, fd};
  const int error = errno;
  close(fd);
  return {error == EWOULDBLOCK ? LockState::Taken : LockState::Unavailable};
}

bool socket_address(const fs::path& path, sockaddr_un& address) {
  const std::string text = path.string();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Listens on `path`, replacing a socket file an ended process left behind
// (only the lock holder gets here, so no live process owns it).
int listen_at(const fs::path& path) {
  sockaddr_un address{};
  if (!socket_address(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());
  const mode_t old_mask = umask(0077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  umask(old_mask);
  if (!bound || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the process listening on `path` to present itself; true once it answered.
bool ask_to_present(const fs::path& path) {
  sockaddr_un address{};
  if (!socket_address(path, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    timeval wait{};
    wait.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kAnswerWait).count();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    std::string reply;
    char buffer[16];
    for (;;) {
      const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(got));
      if (reply.find('\n') != std::string::npos) break;
    }
    answered = reply == kAnswer;
  }
  close(fd);
  return answered;
}

gboolean incoming(gint, GIOCondition, gpointer data) {
  static_cast<InstanceServer*>(data)->answer_waiting();
  return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceServer::InstanceServer(int lock_fd, int listen_fd, fs::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {
  if (listen_fd_ >= 0) source_ = g_unix_fd_add(listen_fd_, G_IO_IN, incoming, this);
}

InstanceServer::~InstanceServer() {
  if (source_) g_source_remove(source_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

void InstanceServer::answer_waiting() {
  for (;;) {
    const int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR) continue;
      return;  // none left waiting
    }
    if (handler_) handler_();
    // The asker may have given up already; that must not end this process.
    send(connection, kAnswer, std::strlen(kAnswer), MSG_NOSIGNAL);
    close(connection);
  }
}

fs::path instance_socket_path(const fs::path& data_dir, const fs::path& runtime_dir) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(data_dir, ec);
  if (ec) folder = data_dir;
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  const std::string name = "kavra-" + std::string(digest).substr(0, 16) + ".sock";
  g_free(digest);
  return runtime_dir / name;
}

InstanceClaim claim_data_folder(const fs::path& data_dir, const fs::path& runtime_dir,
                                std::chrono::milliseconds patience) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  const fs::path socket_path = instance_socket_path(data_dir, runtime_dir);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const LockAttempt lock = try_lock(data_dir / kLockFile);
    if (lock.state != LockState::Taken) {
      if (lock.state == LockState::Unavailable) {
        std::cerr << "kavra: cannot lock " << (data_dir / kLockFile).string()
                  << "; a second start on this data folder will not be noticed\n";
      }
      const int listen_fd = lock.state == LockState::Acquired ? listen_at(socket_path) : -1;
      if (lock.state == LockState::Acquired && listen_fd < 0) {
        std::cerr << "kavra: cannot listen on " << socket_path.string()
                  << "; a second start cannot bring this window to the front\n";
      }
      return {StartRole::First, std::make_unique<InstanceServer>(lock.fd, listen_fd, socket_path)};
    }
    // Taken: the holder answers, or it is ending and lets go of the lock soon.
    if (ask_to_present(socket_path)) return {StartRole::Presented, nullptr};
    if (std::chrono::steady_clock::now() >= deadline) return {StartRole::Unanswered, nullptr};
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace kavra::shell
