// kavra: the desktop application. Builds the application context on a
// start-up thread with a large stack, then runs the GTK event loop with window
// "main" until the application ends.
//
//   kavra [--automation]
//
// --automation  accept a WebDriver session (only when WebKitWebDriver starts
//               the application); never otherwise.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "config.h"
#include "context.h"
#include "shell_app.h"
#include "single_instance.h"

namespace {

#ifdef KAVRA_DEV_BUILD
constexpr bool kDevBuild = true;
#else
constexpr bool kDevBuild = false;
#endif

[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Threads that may still hold references (a held close's exit fallback,
  // a transfer winding down) must not see the process's objects destroyed.
  _exit(status);
}

int run(bool automation, kavra::shell::InstanceServer& instance) {
  // Services, shared state, window events and the dispatcher first; then the
  // context; then the event loop.
  kavra::shell::ShellApp app(automation);
  instance.on_present([&app] { app.present_main_window(); });
  std::optional<kavra::Expected<kavra::shell::AppContext>> built;
  const bool started = kavra::shell::run_on_thread_with_stack(
      [&] { built.emplace(kavra::shell::build_context(kavra::shell::embedded_assets(), kDevBuild)); },
      kavra::shell::kStartupStackSize, "create-context");
  if (!started) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 101;
  }
  if (!built || !built->ok()) {
    std::cerr << "kavra: creating the generated application context failed"
              << (built ? ": " + built->error() : std::string()) << '\n';
    return 101;
  }
  return app.run(std::move(*built).value());
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
  // One application per data folder: a second start brings the first one's
  // window to the front and ends.
  const std::filesystem::path data_dir = std::filesystem::path(g_get_user_data_dir()) / kavra::config::kIdentifier;
  auto claim = kavra::shell::claim_data_folder(data_dir, g_get_user_runtime_dir());
  if (claim.role == kavra::shell::StartRole::Presented) end_process(0);
  if (claim.role == kavra::shell::StartRole::Unanswered) {
    std::cerr << "kavra: Kavra Desktop is already running on " << data_dir.string() << " but does not answer\n";
    end_process(1);
  }
  // The window's WM_CLASS (name and class) and the Wayland application id are
  // the identifier, as are the desktop entry's name and StartupWMClass, so the
  // desktop ties the window to its launcher and icon.
  g_set_prgname(kavra::config::kIdentifier);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "kavra: running the application failed: cannot open the display\n";
    end_process(101);
  }
  // After the start-up, which sets the class from the program name, capitalised.
  gdk_set_program_class(kavra::config::kIdentifier);
  end_process(run(automation, *claim.server));
}
