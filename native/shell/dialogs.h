// The native file dialogs of the file commands: GTK file choosers shown on the
// main thread while the worker that asked waits for the answer.
#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "automation_answers.h"
#include "dialog_patterns.h"
#include "platform.h"

namespace kavra::shell {

class GtkFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> pick_file(const std::optional<std::string>& title,
                                       const std::vector<std::string>& extensions) override;
  std::optional<std::string> pick_folder(const std::optional<std::string>& title) override;
  std::optional<std::string> save_file(const std::string& suggested_name, const std::string& filter_name,
                                       const std::string& extension) override;

  // The window the dialogs belong to (main thread).
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  // From now on every waiting and later dialog answers "cancelled".
  void shut_down();
  // A WebDriver session drives the application: choosers may take the
  // answers a test preset (see automation_answers.h).
  void arm_automation() { automation_answers_.arm(); }

 private:
  // Shows the chooser that `make` builds on the main thread and waits for it.
  std::optional<std::string> run(std::function<GtkFileChooserNative*(GtkWindow* parent)> make);

  GtkWindow* parent_ = nullptr;
  AutomationAnswers automation_answers_ = AutomationAnswers::from_environment();
  std::mutex mutex_;
  std::condition_variable answered_;
  bool shut_down_ = false;
};

}  // namespace kavra::shell
