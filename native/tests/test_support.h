// Shared fixtures for native tests: a temporary data folder, an app handle
// without windows, and a way to run one command through the real dispatcher.
#pragma once

#include <glib.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "lib.h"
#include "secrets.h"

namespace kavra::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Dialog answers given in advance; none left means the user cancelled.
class ScriptedDialogs : public FileDialogs {
 public:
  std::deque<std::optional<std::string>> answers;
  std::optional<std::string> pick_file(const std::optional<std::string>&, const std::vector<std::string>&) override;
  std::optional<std::string> pick_folder(const std::optional<std::string>&) override;
  std::optional<std::string> save_file(const std::string&, const std::string&, const std::string&) override;

 private:
  std::optional<std::string> next();
};

class FakeApp : public AppHandle {
 public:
  explicit FakeApp(std::filesystem::path data_home) : data_home_(std::move(data_home)) {}
  Expected<std::filesystem::path> app_data_dir() const override;
  void request_exit(int status) override;
  bool emit_all(std::string_view event, const Json& payload) override;
  void close_other_windows(std::string_view label) override;
  FileDialogs& dialogs() override { return dialogs_; }

  ScriptedDialogs dialogs_;
  std::optional<std::string> data_dir_error;  // set to make app_data_dir fail
  bool emit_fails = false;
  std::atomic<int> exits{0};
  std::atomic<int> emits{0};
  std::atomic<int> other_window_closes{0};

 private:
  std::filesystem::path data_home_;
};

// A file's whole content, byte for byte ("" when it cannot be read).
std::string read_text(const std::filesystem::path& path);

// The real dispatcher over a temporary data folder and an in-memory secret store.
class CommandHarness {
 public:
  CommandHarness();
  ~CommandHarness();

  // Dispatches one call and runs the main loop until its reply arrives.
  // An unhandled name answers with the host's not-found text.
  Result call(const std::string& name, const Json& args = Json::object());

  std::filesystem::path data_dir() const;  // .../<identifier>/kavra
  TempDir temp;
  FakeApp app;
  SharedState state;

 private:
  GMainContext* context_;
  std::optional<BlockingPool> pool_;
  std::optional<Dispatcher> dispatcher_;
};

}  // namespace kavra::testing
