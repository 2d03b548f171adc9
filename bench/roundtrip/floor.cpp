// The floor of the command round trip: a bare web view whose page posts a
// script message with reply to a handler that answers with a short JSON text,
// timed in the page the way bench/roundtrip times the application (batches of
// consecutive calls, each batch's mean per call). Two handlers: one answers
// while WebKit is still inside the handler, the other from the main loop's
// next turn. Prints one JSON line {"inside": [µs...], "later": [µs...]} and
// exits. Needs a display.
//
//   kavra-roundtrip-floor CALLS BATCH WARMUP
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kReply = R"({"ok":true,"value":null})";

struct Later {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void answer(WebKitScriptMessageReply* reply, JSCContext* context) {
  JSCValue* value = jsc_value_new_string(context, kReply);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean on_inside(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  answer(reply, jsc_value_get_context(value));
  return TRUE;
}

gboolean answer_later(gpointer data) {
  auto* later = static_cast<Later*>(data);
  answer(later->reply, later->context);
  webkit_script_message_reply_unref(later->reply);
  g_object_unref(later->context);
  delete later;
  return G_SOURCE_REMOVE;
}

gboolean on_later(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  auto* later = new Later{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  g_idle_add(answer_later, later);
  return TRUE;
}

gboolean on_done(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer) {
  gchar* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
  return TRUE;
}

std::string page(long calls, long batch, long warmup) {
  std::string script = R"(
    const [calls, batch, warmup] = [CALLS, BATCH, WARMUP];
    const run = async (name) => {
      const handler = window.webkit.messageHandlers[name];
      const message = JSON.stringify({ key: 'k', cmd: 'close_guard_set', args: { enabled: false } });
      const once = async () => {
        const reply = JSON.parse(await handler.postMessage(message));
        if (!reply.ok) throw new Error('no reply');
      };
      for (let i = 0; i < warmup; i++) await once();
      const perCall = [];
      for (let b = 0; b < Math.floor(calls / batch); b++) {
        const t0 = performance.now();
        for (let k = 0; k < batch; k++) await once();
        perCall.push(((performance.now() - t0) / batch) * 1000);
      }
      return perCall;
    };
    (async () => {
      const results = {};
      for (const name of ['inside', 'later', 'inside', 'later']) results[name] = (results[name] ?? []).concat(await run(name));
      window.webkit.messageHandlers.done.postMessage(JSON.stringify(results));
    })();)";
  auto put = [&](const std::string& name, long number) { script.replace(script.find(name), name.size(), std::to_string(number)); };
  put("CALLS", calls / 2);
  put("BATCH", batch);
  put("WARMUP", warmup);
  return "<!doctype html><html><body><script>" + script + "</script></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CALLS BATCH WARMUP\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::inside", G_CALLBACK(on_inside), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::later", G_CALLBACK(on_later), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::done", G_CALLBACK(on_done), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "inside", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "later", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "done", nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  const std::string html = page(std::atol(argv[1]), std::atol(argv[2]), std::atol(argv[3]));
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "http://localhost/");
  gtk_main();
  return 0;
}
