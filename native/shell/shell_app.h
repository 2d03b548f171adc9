// The desktop shell on GTK 3 and WebKitGTK: windows with their web views, the
// application's scheme, the bridge from each page to the command dispatcher
// and to the shell's own services, and the application handle the command
// modules use.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "context.h"
#include "crash_reloads.h"
#include "dialogs.h"
#include "gobject_ptr.h"
#include "http_client.h"
#include "kv_store.h"
#include "lib.h"
#include "platform.h"

namespace kavra::shell {

// Sent to the main window's page with {asking: true} when the system starts
// asking the user to unlock the keyring, and {asking: false} when it is over.
inline constexpr std::string_view kKeychainPromptEvent = "kavra://keychain-prompt";

// How a window is made: the configured main window, or one the page opens.
struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  std::optional<int> x;
  std::optional<int> y;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool centered = false;
  bool fullscreen = false;
  bool decorations = true;
  bool focus = true;
  bool visible = true;
  // Sizes are fitted to the work area of the monitor the window opens on.
  bool fit_to_screen = true;
};

// One top-level window with its web view. Its page key is made when the window
// is made and reaches only that window's top-level documents.
class ShellApp;

struct ShellWindow {
  ShellApp* app = nullptr;
  std::string label;
  std::string key;
  GtkWidget* window = nullptr;  // owned by GTK until destroyed
  GtkWidget* pages = nullptr;   // a stack: the web view, or the stopped view in its place
  WebKitWebView* view = nullptr;
  GtkWidget* stopped = nullptr;  // made when first needed
  std::string home_url;          // the page the window was opened on
  GObjectPtr<WebKitUserContentManager> content;
  // Events this window's page listens for, with their listener ids.
  std::map<std::string, std::set<std::uint64_t>> listeners;
  CrashReloads crash_reloads;

  ~ShellWindow();
};

class ShellApp : public AppHandle {
 public:
  explicit ShellApp(bool automation);
  ~ShellApp() override;
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Creates window "main" from the context and runs the event loop until the
  // application ends; returns the exit status.
  int run(AppContext context);

  // AppHandle
  Expected<std::filesystem::path> app_data_dir() const override;
  void request_exit(int status) override;
  bool emit_all(std::string_view event, const Json& payload) override;
  void close_other_windows(std::string_view label) override;
  FileDialogs& dialogs() override { return dialogs_; }

  // Used by the bridge, the services and the signal handlers (main thread).
  const AppContext& context() const { return context_; }
  ShellWindow* find_window(std::string_view label);
  Expected<ShellWindow*> create_window(const WindowOptions& options);
  // A close request of the window's own close button; true when it is held.
  bool close_requested(const std::string& label);
  void request_close(const std::string& label);
  // Brings window "main" to the front (a second start of the application asks for it).
  void present_main_window();
  bool is_app_page(const ShellWindow& window) const;
  void handle_call(ShellWindow& window, const std::string& cmd, const Json& args, Responder reply);
  bool emit_to(std::string_view label, std::string_view event, const Json& payload);
  void open_url(const std::string& url, Responder reply);
  void window_destroyed(const std::string& label);
  void page_committed(ShellWindow& window);
  void web_process_ended(ShellWindow& window, WebKitWebProcessTerminationReason reason);
  // The window's page again, on a new web process, in place of the stopped view.
  void restart_page(const std::string& label);

 private:
  void build_web_context();
  void show_stopped_view(ShellWindow& window);
  void run_shell_operation(ShellWindow& window, int op, const Json& args, Responder reply);
  void deliver_event(ShellWindow& window, std::string_view event, const Json& payload);
  void shut_down();

  // Shell service operations (services.cpp).
  void op_event(ShellWindow& window, int op, const Json& args, Responder& reply);
  void op_window(ShellWindow& window, int op, const Json& args, Responder& reply);
  void op_webview(ShellWindow& window, int op, const Json& args, Responder& reply);
  void op_store(int op, const Json& args, Responder& reply);
  void op_http(ShellWindow& window, int op, const Json& args, Responder& reply);
  void schedule_autosave(std::uint64_t rid);
  void cancel_requests_of(const std::string& label);

  AppContext context_;
  bool automation_;
  GMainLoop* loop_ = nullptr;
  std::atomic<int> exit_status_{0};
  bool keyring_asking_ = false;  // the system asks to unlock the keyring (main thread)
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitSettings> settings_;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;

  SharedState state_;
  std::optional<BlockingPool> pool_;
  std::optional<Dispatcher> dispatcher_;
  GtkFileDialogs dialogs_;

  std::uint64_t next_id_ = 1;
  struct OpenStore {
    std::shared_ptr<KvStore> store;
    bool auto_save = false;
    guint autosave_timer = 0;
  };
  std::map<std::uint64_t, OpenStore> stores_;
  struct OpenRequest {
    std::string owner;
    std::shared_ptr<HttpExchange> exchange;
  };
  std::map<std::uint64_t, OpenRequest> requests_;
};

}  // namespace kavra::shell
