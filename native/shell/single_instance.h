// One running application per data folder. Two processes on one folder would
// each keep their own copy of the settings file and overwrite the other's, so
// a second start hands over to the first: it asks the first to bring its
// window to the front and ends.
//
// The first process holds an advisory lock on a file in the data folder for
// its whole life (the kernel drops it with the process, however it ends, so a
// killed process never blocks the next start) and listens on a local socket
// named after the folder in the user's runtime folder. A later start that
// finds the lock taken connects there and waits for the answer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace kavra::shell {

// What the first process does for a later start; runs on the main context.
using PresentRequest = std::function<void()>;

// The first process's hold on its data folder: the lock and the listening socket.
class InstanceServer {
 public:
  InstanceServer(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Set before the event loop runs; requests that arrive earlier wait for it.
  void on_present(PresentRequest handler) { handler_ = std::move(handler); }

  // Answers every start waiting on the socket (run by the socket's source).
  void answer_waiting();

 private:
  int lock_fd_;
  int listen_fd_;
  unsigned source_ = 0;
  std::filesystem::path socket_path_;
  PresentRequest handler_;
};

enum class StartRole {
  First,       // this process owns the folder: run the application
  Presented,   // another process owns it and brought its window to the front
  Unanswered,  // another process owns it but did not answer in time
};

struct InstanceClaim {
  StartRole role;
  std::unique_ptr<InstanceServer> server;  // set for First
};

// The socket a process on `data_dir` listens on, inside `runtime_dir`.
std::filesystem::path instance_socket_path(const std::filesystem::path& data_dir,
                                           const std::filesystem::path& runtime_dir);

// Claims `data_dir` for this process, or asks the process that holds it to
// present itself. A holder that is just ending is waited for, up to `patience`.
InstanceClaim claim_data_folder(const std::filesystem::path& data_dir, const std::filesystem::path& runtime_dir,
                                std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace kavra::shell
