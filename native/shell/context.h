// The compiled-in application context: identity, the one window that exists at
// start, where its page comes from, and the embedded page files. Built once, on
// a start-up thread with a large stack, before the event loop runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "assets.h"
#include "result.h"

namespace kavra::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  // Where pages count as the application's own: the embedded scheme, plus the
  // development server in development builds only.
  std::string app_origin;
  std::string dev_origin;  // empty in release builds
};

struct AppContext {
  AppConfig config;
  AssetTable assets;
};

inline constexpr std::string_view kDevServerUrl = "http://localhost:1420/";

// The configuration of this build; `dev` loads the page from the development server.
AppConfig app_config(bool dev);

// Builds the context; fails when the embedded files cannot serve the index page.
Expected<AppContext> build_context(const AssetTable& assets, bool dev);

// Whether `uri` is a page of the application itself (its scheme and host, or
// the development server in a development build).
bool is_app_uri(const AppConfig& config, std::string_view uri);

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowFit {
  WindowSize size;      // the first size
  WindowSize smallest;  // the size the window cannot be made smaller than
  bool operator==(const WindowFit&) const = default;
};

// A window's first and smallest size on a monitor whose work area (the screen
// less its panels, in logical pixels) is `area`: each at most the area, so the
// whole window can be seen and no size the user must keep is off the screen.
WindowFit fit_to_work_area(WindowSize wanted, WindowSize smallest, WindowSize area);

inline constexpr std::size_t kStartupStackSize = 8 * 1024 * 1024;

// Runs `work` on a new thread of `stack_size` bytes named `name` and waits for
// it. False when the thread cannot be created (nothing ran).
bool run_on_thread_with_stack(const std::function<void()>& work, std::size_t stack_size, const char* name);

}  // namespace kavra::shell
