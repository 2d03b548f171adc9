// Answers for the native file choosers while WebDriver drives the application.
//
// An end-to-end test cannot type into a GTK file chooser reliably (there is no
// window manager under test), so it writes the answers it wants into a file
// named by KAVRA_AUTOMATION_DIALOG_ANSWERS: a JSON array, one entry per chooser
// in the order they open, a path (chosen) or null (cancelled). The answers are
// read only once an automation session has started; before that, and in every
// application that was not started for WebDriver, the file is never looked at
// and every chooser waits for the user.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kavra::shell {

class AutomationAnswers {
 public:
  // `file` is where the answers are kept (empty: none are ever given).
  explicit AutomationAnswers(std::filesystem::path file) : file_(std::move(file)) {}

  // The file named by KAVRA_AUTOMATION_DIALOG_ANSWERS, if any.
  static AutomationAnswers from_environment();

  // Called when a WebDriver session takes the application over.
  void arm() { armed_ = true; }
  bool armed() const { return armed_; }

  // The next preset answer, taken out of the file: nothing when not armed or
  // when no answer waits; otherwise a path, or an empty optional for "cancel".
  std::optional<std::optional<std::string>> take();

 private:
  std::filesystem::path file_;
  std::atomic<bool> armed_{false};
  std::mutex mutex_;
};

}  // namespace kavra::shell
