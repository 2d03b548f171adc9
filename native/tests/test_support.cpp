#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config.h"

namespace kavra::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kavra-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> ScriptedDialogs::next() {
  if (answers.empty()) return std::nullopt;
  auto a = answers.front();
  answers.pop_front();
  return a;
}
std::optional<std::string> ScriptedDialogs::pick_file(const std::optional<std::string>&,
                                                      const std::vector<std::string>&) {
  return next();
}
std::optional<std::string> ScriptedDialogs::pick_folder(const std::optional<std::string>&) { return next(); }
std::optional<std::string> ScriptedDialogs::save_file(const std::string&, const std::string&, const std::string&) {
  return next();
}

Expected<std::filesystem::path> FakeApp::app_data_dir() const {
  if (data_dir_error) return fail(*data_dir_error);
  return data_home_ / config::kIdentifier;
}
void FakeApp::request_exit(int) { exits.fetch_add(1); }
bool FakeApp::emit_all(std::string_view, const Json&) {
  if (emit_fails) return false;
  emits.fetch_add(1);
  return true;
}
void FakeApp::close_other_windows(std::string_view) { other_window_closes.fetch_add(1); }

CommandHarness::CommandHarness()
    : app(temp.path()), state(secrets::make_memory_store()), context_(g_main_context_new()) {
  pool_.emplace(context_);
  dispatcher_.emplace(state, app, *pool_);
}

CommandHarness::~CommandHarness() {
  dispatcher_.reset();
  pool_.reset();
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_unref(context_);
}

std::filesystem::path CommandHarness::data_dir() const {
  return temp.path() / config::kIdentifier / config::kDataSubfolder;
}

Result CommandHarness::call(const std::string& name, const Json& args) {
  std::optional<Result> reply;
  int replies = 0;
  const bool handled = dispatcher_->dispatch(name, args, [&](Result r) {
    ++replies;
    reply.emplace(std::move(r));
  });
  if (!handled) return fail(command_not_found(name));
  while (!reply) g_main_context_iteration(context_, TRUE);
  if (replies != 1) throw std::logic_error("a call got more than one reply");
  return std::move(*reply);
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kavra::testing
