// kavra-host: the application's command dispatcher over standard input and
// output, one JSON request per line {"id","cmd","args"} and one reply per line
// {"id","ok":true,"value"} or {"id","ok":false,"error"}. Tests and tools use it
// to drive the real native code without a window.
//
//   kavra-host [--data-dir DIR] [--secrets memory|keyring] [--dialogs FILE]
//
// --data-dir     the per-user application data folder (the identifier's folder
//                and "kavra" are made inside it); default: the user's data folder
// --secrets      "keyring" (the Secret Service, default) or "memory" (nothing kept)
// --dialogs      a JSON array of answers for native dialogs, taken in order:
//                a path, or null for a cancelled dialog; none left means cancel
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "config.h"
#include "lib.h"
#include "request_limits.h"
#include "secrets.h"

namespace {

using kavra::Json;

class ScriptedDialogs : public kavra::FileDialogs {
 public:
  void load(const Json& answers) {
    std::lock_guard lock(mutex_);
    for (const auto& a : answers) {
      answers_.push_back(a.is_string() ? std::optional<std::string>(a.get<std::string>()) : std::nullopt);
    }
  }
  std::optional<std::string> pick_file(const std::optional<std::string>&, const std::vector<std::string>&) override {
    return next();
  }
  std::optional<std::string> pick_folder(const std::optional<std::string>&) override { return next(); }
  std::optional<std::string> save_file(const std::string&, const std::string&, const std::string&) override {
    return next();
  }

 private:
  std::optional<std::string> next() {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    auto a = answers_.front();
    answers_.pop_front();
    return a;
  }
  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
};

// U+2028 and U+2029 are line ends to some readers (Node's readline among
// them); escaped, a reply that carries them still reads as one line.
void escape_line_separators(std::string& text) {
  for (std::size_t at = text.find("\xE2\x80"); at != std::string::npos; at = text.find("\xE2\x80", at + 1)) {
    if (at + 2 >= text.size()) break;
    const char last = text[at + 2];
    if (last == '\xA8' || last == '\xA9') text.replace(at, 3, last == '\xA8' ? "\\u2028" : "\\u2029");
  }
}

void write_line(const Json& line) {
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  escape_line_separators(text);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

class HostApp : public kavra::AppHandle {
 public:
  HostApp(GMainLoop* loop, std::filesystem::path data_home) : loop_(loop), data_home_(std::move(data_home)) {}

  kavra::Expected<std::filesystem::path> app_data_dir() const override {
    if (data_home_.empty()) return kavra::fail("no data folder");
    return data_home_ / kavra::config::kIdentifier;
  }
  void request_exit(int status) override {
    exit_status_ = status;
    g_main_loop_quit(loop_);  // thread-safe: wakes the loop's context
  }
  bool emit_all(std::string_view event, const Json& payload) override {
    Json line = Json::object();
    line["event"] = std::string(event);
    line["payload"] = payload;
    write_line(line);
    return true;
  }
  void close_other_windows(std::string_view) override {}
  kavra::FileDialogs& dialogs() override { return dialogs_; }

  ScriptedDialogs& scripted() { return dialogs_; }
  int exit_status() const { return exit_status_; }

 private:
  GMainLoop* loop_;
  std::filesystem::path data_home_;
  ScriptedDialogs dialogs_;
  std::atomic<int> exit_status_{0};
};

struct TooDeep {};

// The request in `text`, or the one error its line is answered with.
kavra::Expected<Json> parse_request(const std::string& text) {
  const Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kavra::kMaxRequestDepth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text, limit_depth);
  } catch (const TooDeep&) {
    return kavra::fail(std::string(kavra::kRequestTooDeep));
  } catch (const Json::exception&) {
    // Not JSON, or a number JSON allows but a double cannot hold (1e999).
    return kavra::fail("Request is not valid JSON");
  }
}

struct Host {
  GMainLoop* loop;
  kavra::Dispatcher* dispatcher;
  int in_flight = 0;
  bool input_closed = false;

  void maybe_finish() {
    if (input_closed && in_flight == 0) g_main_loop_quit(loop);
  }

  void handle_line(const std::string& text) {
    auto parsed = parse_request(text);
    if (!parsed) {
      write_line(Json{{"id", nullptr}, {"ok", false}, {"error", parsed.error()}});
      return;
    }
    const Json& request = parsed.value();
    const Json id = request.is_object() && request.contains("id") ? request["id"] : Json(nullptr);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      write_line(Json{{"id", id}, {"ok", false}, {"error", "Request needs a \"cmd\" text"}});
      return;
    }
    const std::string cmd = request["cmd"].get<std::string>();
    const Json args = request.contains("args") ? request["args"] : Json::object();
    ++in_flight;
    const bool handled = dispatcher->dispatch(cmd, args, [this, id](kavra::Result result) {
      Json reply = Json::object();
      reply["id"] = id;
      reply["ok"] = result.ok();
      if (result.ok()) {
        reply["value"] = result.value();
      } else {
        reply["error"] = result.error();
      }
      write_line(reply);
      --in_flight;
      maybe_finish();
    });
    if (!handled) {
      --in_flight;
      write_line(Json{{"id", id}, {"ok", false}, {"error", kavra::command_not_found(cmd)}});
    }
  }
};

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* host = static_cast<Host*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line) {
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) host->handle_line(text);
    return G_SOURCE_CONTINUE;
  }
  g_free(line);
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  host->input_closed = true;
  host->maybe_finish();
  return G_SOURCE_REMOVE;
}

int usage() {
  std::cerr << "usage: kavra-host [--data-dir DIR] [--secrets memory|keyring] [--dialogs FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path data_home = g_get_user_data_dir();
  std::string secrets_kind = "keyring";
  std::optional<std::string> dialogs_file;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (flag == "--data-dir")
      data_home = value;
    else if (flag == "--secrets")
      secrets_kind = value;
    else if (flag == "--dialogs")
      dialogs_file = value;
    else
      return usage();
  }
  if (secrets_kind != "memory" && secrets_kind != "keyring") return usage();

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  HostApp app(loop, data_home);
  if (dialogs_file) {
    std::ifstream in(*dialogs_file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
      app.scripted().load(Json::parse(buffer.str()));
    } catch (const Json::exception&) {
      std::cerr << "kavra-host: --dialogs needs a JSON array of answers\n";
      return 2;
    }
  }

  auto store = secrets_kind == "memory" ? kavra::secrets::make_memory_store()
                                        : kavra::secrets::make_keychain_store(kavra::config::kIdentifier);
  int status = 0;
  {
    kavra::SharedState state(store);
    kavra::BlockingPool pool(g_main_loop_get_context(loop));
    kavra::Dispatcher dispatcher(state, app, pool);
    Host host{loop, &dispatcher};

    GIOChannel* channel = g_io_channel_unix_new(0);
    g_io_channel_set_encoding(channel, nullptr, nullptr);  // raw bytes; JSON is UTF-8
    // Only "\n" ends a request: left to itself GLib also splits at "\r" and at
    // U+2029, which may stand raw inside a JSON text.
    g_io_channel_set_line_term(channel, "\n", 1);
    guint watch = g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &host);
    g_main_loop_run(loop);
    if (!host.input_closed) g_source_remove(watch);
    g_io_channel_unref(channel);
    status = app.exit_status();
  }
  g_main_loop_unref(loop);
  return status;
}
