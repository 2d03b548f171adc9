// The shell's own services as the page calls them: events, windows, web-view
// windows and printing, the key-value store, the HTTP client and the URL opener.
#include <iostream>
#include <memory>

#include "acl.h"
#include "args.h"
#include "bridge_protocol.h"
#include "codec.h"
#include "main_thread.h"
#include "scopes.h"
#include "shell_app.h"

namespace kavra::shell {

namespace {

// Reads arguments with the dispatcher's texts, for the types ArgReader lacks.
class OpArgs {
 public:
  OpArgs(std::string_view op, const Json& args) : op_(op), args_(args), reader_(op_, args_) {}
  const ArgReader& reader() const { return reader_; }

  std::uint64_t id(const char* key) const {
    const Json& v = required(key);
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0)) mismatch(key, v, "u64");
    return v.get<std::uint64_t>();
  }
  std::optional<int> opt_int(const char* key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number()) mismatch(key, *v, "a number");
    return static_cast<int>(v->get<double>());
  }
  std::optional<bool> opt_bool(const char* key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean()) mismatch(key, *v, "a boolean");
    return v->get<bool>();
  }
  const Json& value(const char* key) const { return required(key); }
  Json opt_value(const char* key) const {
    const Json* v = find(key);
    return v ? *v : Json(nullptr);
  }
  const Json& object(const char* key) const {
    const Json& v = required(key);
    if (!v.is_object()) mismatch(key, v, "a map");
    return v;
  }

 private:
  const Json* find(const char* key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }
  const Json& required(const char* key) const {
    const Json* v = find(key);
    if (!v) {
      throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_ + "`: command " + op_ +
                     " missing required key " + key};
    }
    return *v;
  }
  [[noreturn]] void mismatch(const char* key, const Json& found, const char* expected) const {
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_ +
                   "`: invalid type: " + json_type_name(found) + ", expected " + expected};
  }

  std::string op_;
  const Json& args_;
  ArgReader reader_;
};

std::string op_name(int op) {
  for (const auto& entry : granted_operations()) {
    if (static_cast<int>(entry.op) == op) return std::string(entry.name);
  }
  return "plugin";
}

std::string window_not_found(std::string_view label) { return "Window " + std::string(label) + " not found"; }

bool valid_label(std::string_view label) { return valid_event_name(label); }

Json monitor_json(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  Json out = Json::object();
  out["name"] = model ? Json(model) : Json(nullptr);
  // Physical pixels, as the page divides by the scale factor itself.
  out["position"] = Json{{"x", area.x * scale}, {"y", area.y * scale}};
  out["size"] = Json{{"width", area.width * scale}, {"height", area.height * scale}};
  out["scaleFactor"] = scale;
  return out;
}

Json head_json(const HttpResponseHead& head, std::uint64_t rid) {
  Json headers = Json::array();
  for (const auto& [name, value] : head.headers) headers.push_back(Json::array({name, value}));
  Json out = Json::object();
  out["status"] = head.status;
  out["statusText"] = head.status_text;
  out["headers"] = std::move(headers);
  out["url"] = head.url;
  out["rid"] = rid;
  return out;
}

}  // namespace

void ShellApp::run_shell_operation(ShellWindow& window, int op, const Json& args, Responder reply) {
  try {
    switch (static_cast<ShellOp>(op)) {
      case ShellOp::EventListen:
      case ShellOp::EventUnlisten:
      case ShellOp::EventEmit:
      case ShellOp::EventEmitTo:
        return op_event(window, op, args, reply);
      case ShellOp::WebviewCreateWindow:
      case ShellOp::WebviewPrint:
        return op_webview(window, op, args, reply);
      case ShellOp::WindowGetAll:
      case ShellOp::WindowShow:
      case ShellOp::WindowClose:
      case ShellOp::WindowAvailableMonitors:
      case ShellOp::WindowCurrentMonitor:
        return op_window(window, op, args, reply);
      case ShellOp::StoreLoad:
      case ShellOp::StoreGet:
      case ShellOp::StoreSet:
      case ShellOp::StoreSave:
        return op_store(op, args, reply);
      case ShellOp::HttpFetch:
      case ShellOp::HttpFetchSend:
      case ShellOp::HttpFetchReadBody:
      case ShellOp::HttpFetchCancel:
      case ShellOp::HttpFetchCancelBody:
        return op_http(window, op, args, reply);
      case ShellOp::OpenerOpenUrl: {
        const std::string url = OpArgs(op_name(op), args).reader().text("url");
        if (auto refused = check_opener_url(url)) return reply(fail(*refused));
        return open_url(url, std::move(reply));
      }
    }
    reply(fail(not_allowed_by_acl(op_name(op))));
  } catch (const ArgError& e) {
    reply(fail(e.text));
  } catch (const std::exception& e) {
    // Never into GLib's C frames: the call fails as a failed task would.
    reply(fail(std::string("Task failed: ") + e.what()));
  }
}

void ShellApp::op_event(ShellWindow& window, int op, const Json& args, Responder& reply) {
  OpArgs a(op_name(op), args);
  switch (static_cast<ShellOp>(op)) {
    case ShellOp::EventListen: {
      const std::string event = a.reader().text("event");
      if (!valid_event_name(event)) return reply(fail(invalid_event_name(event)));
      const std::uint64_t id = next_id_++;
      window.listeners[event].insert(id);
      // A page that starts listening while the system already asks still hears it.
      if (event == kKeychainPromptEvent && window.label == "main" && keyring_asking_) {
        deliver_event(window, event, Json{{"asking", true}});
      }
      return reply(Json(id));
    }
    case ShellOp::EventUnlisten: {
      const std::string event = a.reader().text("event");
      const std::uint64_t id = a.id("eventId");
      auto it = window.listeners.find(event);
      if (it != window.listeners.end()) {
        it->second.erase(id);
        if (it->second.empty()) window.listeners.erase(it);
      }
      return reply(Json(nullptr));
    }
    case ShellOp::EventEmit: {
      const std::string event = a.reader().text("event");
      if (!valid_event_name(event)) return reply(fail(invalid_event_name(event)));
      if (!may_send_event(window.label, event)) return reply(fail(event_not_allowed(event, window.label)));
      emit_all(event, a.opt_value("payload"));
      return reply(Json(nullptr));
    }
    default: {
      const std::string target = a.reader().text("target");
      const std::string event = a.reader().text("event");
      if (!valid_event_name(event)) return reply(fail(invalid_event_name(event)));
      if (!may_send_event(window.label, event)) return reply(fail(event_not_allowed(event, window.label)));
      emit_to(target, event, a.opt_value("payload"));
      return reply(Json(nullptr));
    }
  }
}

void ShellApp::op_window(ShellWindow& window, int op, const Json& args, Responder& reply) {
  OpArgs a(op_name(op), args);
  GdkDisplay* display = gdk_display_get_default();
  switch (static_cast<ShellOp>(op)) {
    case ShellOp::WindowGetAll: {
      Json labels = Json::array();
      for (const auto& [label, w] : windows_) labels.push_back(label);
      return reply(labels);
    }
    case ShellOp::WindowShow: {
      const std::string label = a.reader().opt_text("label").value_or(window.label);
      ShellWindow* target = find_window(label);
      if (!target) return reply(fail(window_not_found(label)));
      gtk_widget_show_all(target->window);
      return reply(Json(nullptr));
    }
    case ShellOp::WindowClose: {
      const std::string label = a.reader().opt_text("label").value_or(window.label);
      if (!find_window(label)) return reply(fail(window_not_found(label)));
      reply(Json(nullptr));
      // After the reply, since the caller may be the window that closes.
      post_to_main_later([this, label] { request_close(label); });
      return;
    }
    case ShellOp::WindowAvailableMonitors: {
      Json monitors = Json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      }
      return reply(monitors);
    }
    default: {
      const std::string label = a.reader().opt_text("label").value_or(window.label);
      ShellWindow* target = find_window(label);
      if (!target) return reply(fail(window_not_found(label)));
      GdkWindow* gdk_window = gtk_widget_get_window(target->window);
      GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
      return reply(monitor ? monitor_json(monitor) : Json(nullptr));
    }
  }
}

void ShellApp::op_webview(ShellWindow& window, int op, const Json& args, Responder& reply) {
  OpArgs a(op_name(op), args);
  if (static_cast<ShellOp>(op) == ShellOp::WebviewPrint) {
    const std::string label = window.label;
    // Not inside the message handler: the print dialog runs a loop of its own.
    post_to_main_later([this, label, reply] {
      ShellWindow* target = find_window(label);
      if (!target) return reply(fail(window_not_found(label)));
      GObjectPtr<WebKitPrintOperation> print(webkit_print_operation_new(target->view));
      g_signal_connect(print.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                         std::cerr << "kavra: printing failed: " << (error ? error->message : "unknown error") << '\n';
                       }),
                       nullptr);
      webkit_print_operation_run_dialog(print.get(), GTK_WINDOW(target->window));
      reply(Json(nullptr));
    });
    return;
  }

  const Json& options = a.object("options");
  OpArgs o(op_name(op), options);
  WindowOptions made;
  made.label = o.reader().text("label");
  if (!valid_label(made.label)) {
    return reply(fail("Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`"));
  }
  const std::string url = o.reader().opt_text("url").value_or("index.html");
  const char* base = webkit_web_view_get_uri(window.view);
  auto resolved = resolve_url(base ? base : context_.config.main_window.url, url);
  if (!resolved || !is_app_uri(context_.config, *resolved)) return reply(fail("url not allowed: " + url));
  made.url = *resolved;
  made.title = o.reader().opt_text("title").value_or(context_.config.product_name);
  made.x = o.opt_int("x");
  made.y = o.opt_int("y");
  made.width = o.opt_int("width").value_or(800);
  made.height = o.opt_int("height").value_or(600);
  made.centered = o.opt_bool("center").value_or(false);
  made.fullscreen = o.opt_bool("fullscreen").value_or(false);
  made.decorations = o.opt_bool("decorations").value_or(true);
  made.focus = o.opt_bool("focus").value_or(true);
  made.visible = o.opt_bool("visible").value_or(true);
  auto created = create_window(made);
  if (!created) return reply(fail(created.error()));
  reply(Json(nullptr));
}

void ShellApp::op_store(int op, const Json& args, Responder& reply) {
  OpArgs a(op_name(op), args);
  switch (static_cast<ShellOp>(op)) {
    case ShellOp::StoreLoad: {
      const std::string relative = a.reader().text("path");
      const bool auto_save = a.opt_bool("autoSave").value_or(false);
      auto base = app_data_dir();
      if (!base) return reply(fail("Cannot find the app data directory: " + base.error()));
      auto file = store_file_path(base.value(), relative);
      if (!file) return reply(fail(file.error()));
      for (auto& [rid, open] : stores_) {
        if (open.store->path() == file.value()) {
          open.auto_save = open.auto_save || auto_save;
          return reply(Json(rid));
        }
      }
      auto opened = std::make_shared<std::shared_ptr<KvStore>>();
      pool_->submit(
          [opened, path = file.value()]() -> Result {
            auto store = KvStore::open(path);
            if (!store) return fail(store.error());
            *opened = store.value();
            return Json(nullptr);
          },
          [this, opened, auto_save, reply](Result result) {
            if (!result) return reply(result);
            for (auto& [rid, open] : stores_) {  // opened meanwhile by another call
              if (open.store->path() == (*opened)->path()) return reply(Json(rid));
            }
            const std::uint64_t rid = next_id_++;
            stores_[rid] = OpenStore{*opened, auto_save, 0};
            reply(Json(rid));
          });
      return;
    }
    case ShellOp::StoreGet: {
      auto it = stores_.find(a.id("rid"));
      if (it == stores_.end()) return reply(fail("The store is not open"));
      auto value = it->second.store->get(a.reader().text("key"));
      Json out = Json::object();
      out["value"] = value ? *value : Json(nullptr);
      out["exists"] = value.has_value();
      if (const auto& aside = it->second.store->set_aside()) out["setAside"] = *aside;
      return reply(out);
    }
    case ShellOp::StoreSet: {
      const std::uint64_t rid = a.id("rid");
      auto it = stores_.find(rid);
      if (it == stores_.end()) return reply(fail("The store is not open"));
      it->second.store->set(a.reader().text("key"), a.value("value"));
      if (it->second.auto_save) schedule_autosave(rid);
      return reply(Json(nullptr));
    }
    default: {
      auto it = stores_.find(a.id("rid"));
      if (it == stores_.end()) return reply(fail("The store is not open"));
      auto store = it->second.store;
      pool_->submit([store] { return store->save(); }, reply);
      return;
    }
  }
}

void ShellApp::schedule_autosave(std::uint64_t rid) {
  auto& open = stores_.at(rid);
  if (open.autosave_timer) g_source_remove(open.autosave_timer);
  struct Tick {
    ShellApp* app;
    std::uint64_t rid;
  };
  open.autosave_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, 100,
      +[](gpointer data) -> gboolean {
        auto* tick = static_cast<Tick*>(data);
        auto it = tick->app->stores_.find(tick->rid);
        if (it != tick->app->stores_.end()) {
          it->second.autosave_timer = 0;
          auto store = it->second.store;
          tick->app->pool_->submit([store] { return store->save(); },
                                   [](Result result) {
                                     if (!result) std::cerr << "kavra: " << result.error() << '\n';
                                   });
        }
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Tick>(Tick{this, rid}).release(),
      +[](gpointer data) { std::unique_ptr<Tick> gone(static_cast<Tick*>(data)); });
}

void ShellApp::op_http(ShellWindow& window, int op, const Json& args, Responder& reply) {
  OpArgs a(op_name(op), args);
  if (static_cast<ShellOp>(op) == ShellOp::HttpFetch) {
    auto spec = parse_request_spec(a.object("clientConfig"));
    if (!spec) return reply(fail(spec.error()));
    auto checked = check_http_url(spec.value().url);
    if (!checked) return reply(fail(checked.error()));
    std::shared_ptr<HttpExchange> exchange;
    if (checked.value().target == HttpTarget::Data) {
      auto data = parse_data_url(spec.value().url);
      if (!data) return reply(fail("Invalid data URL"));
      HttpResponseHead head{200, "OK", {{"content-type", data->content_type}}, spec.value().url};
      exchange = HttpExchange::local(std::move(head), std::move(data->body), post_to_main);
    } else {
      spec.value().url = checked.value().url;
      // Redirects are checked by the same function; one to a data address is refused.
      auto scope = [](std::string_view url) -> Expected<std::string> {
        auto hop = check_http_url(url);
        if (!hop) return fail(hop.error());
        if (hop.value().target != HttpTarget::Network) {
          return fail("url not allowed on the configured scope: " + std::string(url));
        }
        return std::move(hop).value().url;
      };
      exchange = HttpExchange::create(std::move(spec).value(), scope, post_to_main);
    }
    const std::uint64_t rid = next_id_++;
    requests_[rid] = OpenRequest{window.label, exchange};
    return reply(Json(rid));
  }

  const std::uint64_t rid = a.id("rid");
  auto it = requests_.find(rid);
  if (it == requests_.end() || it->second.owner != window.label) return reply(fail("The request is not open"));
  auto exchange = it->second.exchange;
  switch (static_cast<ShellOp>(op)) {
    case ShellOp::HttpFetchSend:
      return exchange->send([this, rid, reply](Expected<HttpResponseHead> head) {
        if (!head) {
          requests_.erase(rid);
          return reply(fail(head.error()));
        }
        reply(head_json(head.value(), rid));
      });
    case ShellOp::HttpFetchReadBody:
      return exchange->read([this, rid, reply](Expected<BodyChunk> chunk) {
        if (!chunk || chunk.value().done) requests_.erase(rid);
        if (!chunk) return reply(fail(chunk.error()));
        const auto& bytes = chunk.value().bytes;
        Json out = Json::object();
        out["data"] = codec::base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        out["done"] = chunk.value().done;
        reply(out);
      });
    default: {
      requests_.erase(it);
      exchange->cancel(static_cast<ShellOp>(op) == ShellOp::HttpFetchCancelBody);
      return reply(Json(nullptr));
    }
  }
}

void ShellApp::open_url(const std::string& url, Responder reply) {
  struct Launch {
    std::string url;
    Responder reply;
  };
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
        GError* raw = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &raw)) return launch->reply(Json(nullptr));
        GErrorPtr error(raw);
        launch->reply(fail("Failed to open url " + launch->url + ": " + (error ? error->message : "unknown error")));
      },
      std::make_unique<Launch>(Launch{url, std::move(reply)}).release());
}

}  // namespace kavra::shell
