#include "context.h"

#include <pthread.h>

#include <algorithm>

#include "config.h"

namespace kavra::shell {

AppConfig app_config(bool dev) {
  AppConfig config;
  config.product_name = config::kProductName;
  config.version = config::kVersion;
  config.identifier = config::kIdentifier;
  config.app_origin = std::string(kAppOrigin);
  if (dev) config.dev_origin = std::string(kDevServerUrl.substr(0, kDevServerUrl.size() - 1));
  config.main_window = WindowConfig{
      "main",
      config::kProductName,
      dev ? std::string(kDevServerUrl) : std::string(kAppOrigin) + "/",
      1280,
      800,
      1024,
      560,
      true,
  };
  return config;
}

Expected<AppContext> build_context(const AssetTable& assets, bool dev) {
  if (!assets.read("/index.html")) return fail("the embedded page files hold no readable index.html");
  return AppContext{app_config(dev), assets};
}

bool is_app_uri(const AppConfig& config, std::string_view uri) {
  auto within = [&](std::string_view origin) {
    if (origin.empty() || uri.substr(0, origin.size()) != origin) return false;
    const std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
  };
  return within(config.app_origin) || within(config.dev_origin);
}

WindowFit fit_to_work_area(WindowSize wanted, WindowSize smallest, WindowSize area) {
  // A work area that reports nothing (no monitor yet) constrains nothing.
  const int max_width = area.width > 0 ? area.width : wanted.width;
  const int max_height = area.height > 0 ? area.height : wanted.height;
  WindowFit fit;
  fit.size = {std::min(wanted.width, max_width), std::min(wanted.height, max_height)};
  fit.smallest = {std::min(smallest.width, fit.size.width), std::min(smallest.height, fit.size.height)};
  return fit;
}

namespace {

struct ThreadJob {
  const std::function<void()>* work;
  const char* name;
};

void* thread_main(void* data) {
  auto* job = static_cast<ThreadJob*>(data);
  pthread_setname_np(pthread_self(), job->name);
  (*job->work)();
  return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(const std::function<void()>& work, std::size_t stack_size, const char* name) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  ThreadJob job{&work, name};
  pthread_t thread;
  const bool created =
      pthread_attr_setstacksize(&attr, stack_size) == 0 && pthread_create(&thread, &attr, thread_main, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace kavra::shell
