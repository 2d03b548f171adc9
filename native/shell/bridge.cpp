#include "bridge.h"

#include <jsc/jsc.h>

#include <iostream>
#include <memory>

#include "acl.h"
#include "bridge_protocol.h"
#include "main_thread.h"
#include "request_limits.h"

namespace kavra::shell {

namespace {

// The one reply a call gets, which may come long after the handler returned.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const Result& result) {
    if (sent_) return;
    sent_ = true;
    const std::string text = encode_reply(result);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_, text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool sent_ = false;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  std::optional<BridgeCall> call;
  if (jsc_value_is_string(value)) {
    GCharPtr text(jsc_value_to_string(value));
    if (text) call = parse_bridge_call(text.get(), window->key);
  }
  if (!call) {
    // Not processed at all; the page's promise gets WebKit's automatic reply.
    std::cerr << dropped_message_line(window->label) << '\n';
    return TRUE;
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (call->too_deep) {
    post_to_main_later([pending] { pending->send(fail(std::string(kRequestTooDeep))); });
    return TRUE;
  }
  // A reply given while WebKit is still inside this handler reached the page
  // later than one given from the main loop after it returned (a main-thread
  // command answered slower than a command that went to the pool and back),
  // so a reply ready at once is sent from the main loop's next turn.
  auto inside = std::make_shared<bool>(true);
  window->app->handle_call(*window, call->cmd, call->args, [pending, inside](Result result) {
    if (!*inside) return pending->send(result);
    post_to_main_later([pending, result = std::move(result)] { pending->send(result); });
  });
  *inside = false;
  return TRUE;
}

}  // namespace

void connect_bridge(ShellWindow& window) {
  g_signal_connect(window.content.get(), "script-message-with-reply-received::kavra", G_CALLBACK(on_message), &window);
}

void ShellApp::handle_call(ShellWindow& window, const std::string& cmd, const Json& args, Responder reply) {
  const bool local = is_app_page(window);
  if (is_shell_operation(cmd)) {
    auto op = check_shell_call(cmd, window.label, local);
    if (!op) return reply(fail(op.error()));
    return run_shell_operation(window, static_cast<int>(op.value()), args, std::move(reply));
  }
  if (!may_call_commands(window.label, local)) return reply(fail(not_allowed_by_acl(cmd)));
  if (!dispatcher_->dispatch(cmd, args, reply)) reply(fail(command_not_found(cmd)));
}

}  // namespace kavra::shell
