#include <iostream>

#include "bridge.h"
#include "bridge_protocol.h"
#include "config.h"
#include "main_thread.h"
#include "scheme.h"
#include "scopes.h"
#include "secrets.h"
#include "shell_app.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kavra::shell {

extern const unsigned char kWindowIcon32Png[];
extern const std::size_t kWindowIcon32PngSize;
extern const unsigned char kWindowIcon128Png[];
extern const std::size_t kWindowIcon128PngSize;
extern const unsigned char kWindowIcon256Png[];
extern const std::size_t kWindowIcon256PngSize;

namespace {

ShellApp* app_of(gpointer data) { return static_cast<ShellApp*>(data); }

struct MemoryPressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* settings) const { webkit_memory_pressure_settings_free(settings); }
};
using MemoryPressureSettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

// When the web process gives memory back. WebKit's own thresholds start at a
// third of the machine's memory (a gigabyte and more), so on a computer
// without a graphics card each screen opened left its caches behind for the
// rest of the day. The page at rest holds about 225 MB resident (drawn
// without compositing, see build_web_context); above 360 MB the web process
// drops its caches, looking every 5 s so a walk through the owner's screens
// does not pile up between looks. Dropping them from 265 MB gave back nothing
// more. The harder release (a full garbage collection and dropping compiled
// code on every look) waits until 760 MB: done every 5 s at the walk's size
// it gave back no more, and long calls driven through WebDriver failed now
// and then while it ran.
MemoryPressureSettingsPtr web_process_memory_budget() {
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), 800);
  // Strict first: WebKit refuses a conservative threshold above the strict one in effect.
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.95);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.45);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), 5);
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 0);  // never
  return settings;
}

GdkPixbuf* load_png(const unsigned char* bytes, std::size_t size) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  const bool read = gdk_pixbuf_loader_write(loader.get(), bytes, size, nullptr);
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || !read) return nullptr;
  GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return icon ? GDK_PIXBUF(g_object_ref(icon)) : nullptr;
}

// Every window gets the icon at several sizes, so the desktop picks a sharp
// one for the title bar, the task switcher and the dock alike.
void set_window_icons() {
  GList* icons = nullptr;
  struct Png {
    const unsigned char* bytes;
    std::size_t size;
  };
  for (const Png png : {Png{kWindowIcon32Png, kWindowIcon32PngSize}, Png{kWindowIcon128Png, kWindowIcon128PngSize},
                        Png{kWindowIcon256Png, kWindowIcon256PngSize}}) {
    if (GdkPixbuf* icon = load_png(png.bytes, png.size)) icons = g_list_append(icons, icon);
  }
  if (icons) gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// The application's own pages, and the documents of its print frames
// ("about:srcdoc"). Nothing else, not even about:blank or a blob: or data:
// page, on which the window would sit with no bridge until a restart.
bool allowed_navigation(const AppConfig& config, std::string_view uri) {
  return is_app_uri(config, uri) || uri == "about:srcdoc";
}

// Navigation of the application's pages stays inside the application: a page
// elsewhere would be shown with the application's window around it. A link the
// user clicked that leaves goes to the system's URL opener instead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* app = app_of(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed_navigation(app->context().config, target)) {
    return FALSE;  // the default: use
  }
  webkit_policy_decision_ignore(decision);
  const bool clicked = webkit_navigation_action_is_user_gesture(action) &&
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (clicked && !check_opener_url(target)) app->open_url(target, [](Result) {});
  return TRUE;
}

// Pages may not open windows of their own; the customer display is made
// through the shell's window operation.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* app = app_of(data);
  const char* uri = webkit_web_view_get_uri(view);
  const bool local = uri && is_app_uri(app->context().config, uri);
  // The till reads barcodes with the camera, and copy buttons use the clipboard.
  const bool wanted = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
                      WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) ||
                      WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  if (local && wanted) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<ShellWindow*>(data);
  window->app->page_committed(*window);
}

gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->app->web_process_ended(*window, reason);
  return FALSE;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  return window->app->close_requested(window->label) ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  const std::string label = window->label;  // the window record goes away inside
  window->app->window_destroyed(label);
}

// A close asked for by the page (window.close) or by automation is handled
// like the window's own close button.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->app->request_close(window->label);
}

void connect_window_events(ShellWindow& window) {
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete_event), &window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), &window);
  g_signal_connect(window.view, "close", G_CALLBACK(on_view_close), &window);
}

void fullscreen_at(GtkWindow* window, int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* target = gdk_display_get_monitor_at_point(display, x, y);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (gdk_display_get_monitor(display, i) == target) {
      gtk_window_fullscreen_on_monitor(window, gdk_screen_get_default(), i);
      return;
    }
  }
  gtk_window_fullscreen(window);
}

// The monitor a new window opens on: the primary one, else the first.
GdkMonitor* opening_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

// The view a window shows in place of its page when the page's web process
// died again and again: never a blank window. It says what happened and
// offers to start the page again or to quit.
GtkWidget* make_stopped_view(ShellApp& app, const std::string& label) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_size_request(box, 440, -1);

  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(title), "<span size=\"x-large\" weight=\"bold\">Kavra Desktop stopped working</span>");
  GtkWidget* text = gtk_label_new(
      "The window stopped several times in a few minutes. Your data is safe: everything that was saved is kept. "
      "Reload Kavra Desktop to carry on; if it keeps stopping, quit and start it again.");
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 60);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  GtkWidget* reload = gtk_button_new_with_label("Reload Kavra Desktop");
  GtkWidget* quit = gtk_button_new_with_label("Quit");
  gtk_style_context_add_class(gtk_widget_get_style_context(reload), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  gtk_box_pack_start(GTK_BOX(buttons), reload, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), quit, FALSE, FALSE, 0);

  struct Target {
    ShellApp* app;
    std::string label;
  };
  auto connect = [&](GtkWidget* button, void (*act)(GtkButton*, gpointer)) {
    g_signal_connect_data(
        button, "clicked", G_CALLBACK(act), new Target{&app, label},
        +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
  };
  connect(
      reload, +[](GtkButton*, gpointer data) {
        auto* target = static_cast<Target*>(data);
        ShellApp* app = target->app;
        const std::string label = target->label;
        post_to_main_later([app, label] { app->restart_page(label); });
      });
  connect(
      quit, +[](GtkButton*, gpointer data) {
        auto* target = static_cast<Target*>(data);
        ShellApp* app = target->app;
        const std::string label = target->label;
        post_to_main_later([app, label] { app->request_close(label); });
      });

  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 8);
  g_object_set_data(G_OBJECT(box), "reload", reload);
  return box;
}

}  // namespace

ShellWindow::~ShellWindow() {
  // The record goes while GTK is still tearing the window down; nothing may
  // call back into it.
  if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
  if (view) g_signal_handlers_disconnect_by_data(view, this);
  if (window) g_signal_handlers_disconnect_by_data(window, this);
}

ShellApp::ShellApp(bool automation)
    : automation_(automation), state_(secrets::make_keychain_store(config::kIdentifier)) {
  loop_ = g_main_loop_new(nullptr, FALSE);
  pool_.emplace(g_main_context_default());
  dispatcher_.emplace(state_, *this, *pool_);
  // The page says why it waits while the system asks to unlock the keyring.
  state_.secrets.store().watch_unlock_prompt([this](bool asking) {
    post_to_main([this, asking] {
      keyring_asking_ = asking;
      emit_to("main", kKeychainPromptEvent, Json{{"asking", asking}});
    });
  });
}

ShellApp::~ShellApp() { g_main_loop_unref(loop_); }

Expected<std::filesystem::path> ShellApp::app_data_dir() const {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return fail("the user data folder is not set");
  return std::filesystem::path(base) / context_.config.identifier;
}

void ShellApp::request_exit(int status) {
  post_to_main_later([this, status] {
    exit_status_.store(status);
    g_main_loop_quit(loop_);
  });
}

bool ShellApp::emit_all(std::string_view event, const Json& payload) {
  if (!valid_event_name(event)) return false;
  for (auto& [label, window] : windows_) deliver_event(*window, event, payload);
  return true;
}

bool ShellApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  if (!valid_event_name(event)) return false;
  if (ShellWindow* window = find_window(label)) deliver_event(*window, event, payload);
  return true;
}

void ShellApp::deliver_event(ShellWindow& window, std::string_view event, const Json& payload) {
  auto it = window.listeners.find(std::string(event));
  if (it == window.listeners.end() || it->second.empty()) return;
  const std::string script = event_script(event, payload);
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void ShellApp::close_other_windows(std::string_view label) {
  std::vector<std::string> others;
  for (const auto& [other, window] : windows_) {
    if (other != label) others.push_back(other);
  }
  for (const auto& other : others) request_close(other);
}

ShellWindow* ShellApp::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

bool ShellApp::is_app_page(const ShellWindow& window) const {
  const char* uri = webkit_web_view_get_uri(window.view);
  return uri && is_app_uri(context_.config, uri);
}

bool ShellApp::close_requested(const std::string& label) {
  return lifecycle::on_window_event(state_.close_guard, *this, label, lifecycle::WindowEvent::CloseRequested);
}

void ShellApp::request_close(const std::string& label) {
  ShellWindow* window = find_window(label);
  if (!window || close_requested(label)) return;
  gtk_widget_destroy(window->window);
}

void ShellApp::present_main_window() {
  ShellWindow* main = find_window("main");
  if (!main) return;
  guint32 when = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // Window managers refuse to hand focus to a request without a real time.
  GdkWindow* surface = gtk_widget_get_window(main->window);
  if (surface && GDK_IS_X11_WINDOW(surface)) when = gdk_x11_get_server_time(surface);
#endif
  gtk_window_present_with_time(GTK_WINDOW(main->window), when);
}

void ShellApp::window_destroyed(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  std::unique_ptr<ShellWindow> gone = std::move(it->second);
  windows_.erase(it);
  cancel_requests_of(label);
  lifecycle::on_window_event(state_.close_guard, *this, label, lifecycle::WindowEvent::Destroyed);
  // The application ends with its last window.
  if (windows_.empty()) request_exit(exit_status_.load());
}

void ShellApp::page_committed(ShellWindow& window) {
  // Listeners and requests belonged to the document that is gone.
  window.listeners.clear();
  cancel_requests_of(window.label);
  // The navigation policy lets only the application's pages in; should any
  // other document still take the window, it goes back to its own page
  // rather than sit there without a bridge.
  if (!is_app_page(window) && !window.home_url.empty()) {
    const char* uri = webkit_web_view_get_uri(window.view);
    std::cerr << "kavra: window \"" << window.label << "\" left the application's pages for "
              << (uri ? uri : "an unnamed page") << "; loading its own page again\n";
    post_to_main_later([this, label = window.label] {
      if (ShellWindow* again = find_window(label)) webkit_web_view_load_uri(again->view, again->home_url.c_str());
    });
  }
}

void ShellApp::web_process_ended(ShellWindow& window, WebKitWebProcessTerminationReason reason) {
  const bool died = reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
  const bool reload = died && window.crash_reloads.allow(CrashReloads::Clock::now());
  const bool stopped = died && !reload;
  std::cerr << "kavra: the web process of window \"" << window.label << "\" ended ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                     : "ended")
            << ")" << (reload ? "; loading its page again" : "")
            << (stopped ? "; it keeps ending, so the window says so and offers to reload" : "") << '\n';
  // A close held for the main page that is gone would wait for an answer that
  // never comes; the page arms the guard again once it is back and needs it.
  if (died && window.label == "main") lifecycle::close_guard_set(state_.close_guard, false);
  if (!died) return;
  // Out of the signal's emission; the window may be gone by then.
  post_to_main_later([this, label = window.label, reload] {
    ShellWindow* again = find_window(label);
    if (!again) return;
    if (reload) {
      webkit_web_view_reload(again->view);
    } else {
      show_stopped_view(*again);
    }
  });
}

void ShellApp::show_stopped_view(ShellWindow& window) {
  // The customer display has no one to press a button: it closes, and the
  // till's next check opens it afresh.
  if (window.label != "main") return request_close(window.label);
  if (!window.stopped) {
    window.stopped = make_stopped_view(*this, window.label);
    gtk_stack_add_named(GTK_STACK(window.pages), window.stopped, "stopped");
  }
  gtk_widget_show_all(window.stopped);
  gtk_stack_set_visible_child(GTK_STACK(window.pages), window.stopped);
  // Enter reloads: the way out is one key away.
  gtk_widget_grab_focus(GTK_WIDGET(g_object_get_data(G_OBJECT(window.stopped), "reload")));
}

void ShellApp::restart_page(const std::string& label) {
  ShellWindow* window = find_window(label);
  if (!window) return;
  // The user asked: a new run of reloads starts from here.
  window->crash_reloads = CrashReloads{};
  gtk_stack_set_visible_child(GTK_STACK(window->pages), GTK_WIDGET(window->view));
  webkit_web_view_load_uri(window->view, window->home_url.c_str());
}

void ShellApp::cancel_requests_of(const std::string& label) {
  for (auto request = requests_.begin(); request != requests_.end();) {
    if (request->second.owner == label) {
      request->second.exchange->cancel();
      request = requests_.erase(request);
    } else {
      ++request;
    }
  }
}

void ShellApp::build_web_context() {
  const auto data_home = app_data_dir();
  const std::string data_dir = data_home ? (data_home.value() / "webview").string() : std::string();
  const std::string cache_dir =
      (std::filesystem::path(g_get_user_cache_dir()) / context_.config.identifier / "webview").string();
  // Local storage and the other web storage persist under the identifier's folder.
  GObjectPtr<WebKitWebsiteDataManager> data(
      data_dir.empty() ? webkit_website_data_manager_new_ephemeral()
                       : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                         "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_.reset(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                                     "memory-pressure-settings", web_process_memory_budget().get(),
                                                     nullptr)));
  // One application page from our own scheme, never browsed away from: the
  // browser's default model keeps large in-memory caches for pages and
  // resources this window never revisits.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(web_context_.get(), context_);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  const std::string scheme(kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  settings_.reset(webkit_settings_new());
  const bool dev = !context_.config.dev_origin.empty();
  g_object_set(settings_.get(), "enable-javascript", TRUE, "enable-developer-extras", dev,
               "javascript-can-access-clipboard", TRUE, "enable-media-stream", TRUE, nullptr);
  // The page is drawn by the web process straight into the window, without
  // GL compositing. The screens are flat lists, forms and figures that gain
  // nothing from layers, while compositing them is costly on a shop computer
  // without a graphics card: there the GL renderer is Mesa's software one,
  // whose textures and tiles are ordinary memory of the web process (120 MB
  // more at rest, and more with every screen opened). Drawn without it, a walk
  // through every owner's screen of a year's store grows the web process by
  // 140 to 195 MB instead of 260 to 380 MB, and the till and the screens are
  // as fast.
  webkit_settings_set_hardware_acceleration_policy(settings_.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, config::kProductName);
                       webkit_application_info_set_version(info, 0, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       // Only now, with WebDriver in charge, may a test answer the file choosers.
                       app_of(data)->dialogs_.arm_automation();
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                          ShellWindow* main = app_of(d)->find_window("main");
                                          return main ? main->view : nullptr;
                                        }),
                                        data);
                     }),
                     this);
  }
}

Expected<ShellWindow*> ShellApp::create_window(const WindowOptions& options) {
  if (find_window(options.label)) return fail("a window with label `" + options.label + "` already exists");
  auto shell = std::make_unique<ShellWindow>();
  ShellWindow* window = shell.get();
  window->app = this;
  window->label = options.label;
  window->key = new_page_key();

  window->content.reset(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(window->content.get(), "kavra", nullptr);
  connect_bridge(*window);
  const std::string script = page_user_script(window->key, window->label);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(window->content.get(), user_script);
  webkit_user_script_unref(user_script);

  window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                              "user-content-manager", window->content.get(), "settings",
                                              settings_.get(), "is-controlled-by-automation", automation_, nullptr));
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(window->view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(window->view, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window);
  g_signal_connect(window->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), window);

  window->home_url = options.url;
  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(window->window);
  gtk_window_set_title(gtk_window, options.title.c_str());
  WindowFit fit{{options.width, options.height}, {options.min_width.value_or(0), options.min_height.value_or(0)}};
  GdkRectangle area{0, 0, 0, 0};
  GdkMonitor* monitor = options.fit_to_screen && !options.fullscreen ? opening_monitor() : nullptr;
  if (monitor) {
    gdk_monitor_get_workarea(monitor, &area);
    fit = fit_to_work_area(fit.size, fit.smallest, {area.width, area.height});
  }
  gtk_window_set_default_size(gtk_window, fit.size.width, fit.size.height);
  if (fit.smallest.width || fit.smallest.height) {
    GdkGeometry hints{};
    hints.min_width = fit.smallest.width;
    hints.min_height = fit.smallest.height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(gtk_window, options.decorations);
  gtk_window_set_focus_on_map(gtk_window, options.focus);
  if (options.centered && monitor) {
    // Centred in the work area the size was fitted to, so all of it shows.
    gtk_window_move(gtk_window, area.x + (area.width - fit.size.width) / 2,
                    area.y + (area.height - fit.size.height) / 2);
  } else if (options.centered) {
    gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  } else if (options.x && options.y) {
    gtk_window_move(gtk_window, *options.x, *options.y);
  }
  window->pages = gtk_stack_new();
  gtk_stack_add_named(GTK_STACK(window->pages), GTK_WIDGET(window->view), "page");
  gtk_container_add(GTK_CONTAINER(window->window), window->pages);
  connect_window_events(*window);

  windows_.emplace(options.label, std::move(shell));
  if (options.fullscreen) fullscreen_at(gtk_window, options.x.value_or(0), options.y.value_or(0));
  if (options.visible) gtk_widget_show_all(window->window);
  webkit_web_view_load_uri(window->view, options.url.c_str());
  return window;
}

int ShellApp::run(AppContext context) {
  context_ = std::move(context);
  build_web_context();
  set_window_icons();
  const WindowConfig& main = context_.config.main_window;
  WindowOptions options;
  options.label = main.label;
  options.url = main.url;
  options.title = main.title;
  options.width = main.width;
  options.height = main.height;
  options.min_width = main.min_width;
  options.min_height = main.min_height;
  options.centered = main.centered;
  auto created = create_window(options);
  if (!created) {
    std::cerr << "kavra: running the application failed: " << created.error() << '\n';
    return 101;
  }
  dialogs_.set_parent(GTK_WINDOW(created.value()->window));
  g_main_loop_run(loop_);
  shut_down();
  return exit_status_.load();
}

void ShellApp::shut_down() {
  // Keep the main context owned by this thread, so work that finishes from now
  // on is queued here instead of running its reply on a worker.
  g_main_context_acquire(g_main_context_default());
  for (auto& [label, window] : windows_) gtk_widget_hide(window->window);
  dialogs_.shut_down();
  for (auto& [rid, request] : requests_) request.exchange->cancel();
  requests_.clear();
  // A worker may be waiting on the user in the keyring's unlock prompt; that
  // wait ends now, or the wait for the pool below would never end.
  state_.secrets.store().shut_down();
  dispatcher_.reset();
  pool_.reset();  // waits for work already started
}

}  // namespace kavra::shell
