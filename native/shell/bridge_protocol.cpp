#include "bridge_protocol.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "request_limits.h"

namespace kavra::shell {

namespace {

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool same_key(std::string_view given, std::string_view key) {
  // Compared in constant time, so the reply timing says nothing about the key.
  return given.size() == key.size() && CRYPTO_memcmp(given.data(), key.data(), key.size()) == 0;
}

}  // namespace

std::optional<BridgeCall> parse_bridge_call(std::string_view text, std::string_view key) {
  if (key.empty()) return std::nullopt;
  // What lies deeper than the limit is never built (only noted), so the key
  // can still be checked and the call answered with the host's refusal.
  bool too_deep = false;
  const Json::parser_callback_t limit_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
    if (depth <= kMaxRequestDepth) return true;
    too_deep = true;
    return false;
  };
  Json message = Json::parse(text.begin(), text.end(), limit_depth, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto given = message.find("key");
  if (given == message.end() || !given->is_string()) return std::nullopt;
  if (!same_key(given->get_ref<const std::string&>(), key)) return std::nullopt;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::nullopt;
  BridgeCall call{cmd->get<std::string>(), Json::object()};
  if (too_deep) {
    call.too_deep = true;
    return call;
  }
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) call.args = std::move(*args);
  return call;
}

std::string dropped_message_line(std::string_view label) {
  return "kavra: dropped a bridge message from window \"" + std::string(label) + "\": it did not carry the page's key";
}

std::string encode_reply(const Result& result) {
  Json reply = Json::object();
  reply["ok"] = result.ok();
  if (result.ok()) {
    reply["value"] = result.value();
  } else {
    reply["error"] = result.error();
  }
  return dump(reply);
}

std::string new_page_key() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 0x0F]);
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return key;
}

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::string invalid_event_name(std::string_view name) {
  return "Event name " + dump(Json(std::string(name))) +
         " must include only alphanumeric characters, `-`, `/`, `:` and `_`";
}

std::string event_script(std::string_view name, const Json& payload) {
  return "window.__kavraEmit && window.__kavraEmit(" + dump(Json(std::string(name))) + ", " + dump(payload) + ");";
}

std::string page_user_script(std::string_view key, std::string_view label) {
  const std::string key_literal = dump(Json(std::string(key)));
  const std::string label_literal = dump(Json(std::string(label)));
  return R"JS((() => {
  const shell = Object.freeze({ key: )JS" +
         key_literal + ", label: " + label_literal + R"JS( });
  Object.defineProperty(window, '__KAVRA__', { value: shell, writable: false, configurable: false });
  const handler = window.webkit.messageHandlers.kavra;
  const call = (cmd, args) => handler.postMessage(JSON.stringify({ key: shell.key, cmd, args }));

  // The page prints through the shell: the web view's own print needs a dialog
  // of the platform, which the shell owns.
  window.print = () => {
    call('plugin:webview|print', {}).catch(() => {});
  };

  // A link that should leave the application (target _blank, or Ctrl/Shift
  // held) goes to the system's URL opener; other clicks are the page's.
  const external = /^(https?|mailto|tel):/i;
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const link = start && start.closest('a');
    if (!link) return;
    const href = link.getAttribute('href');
    if (!href) return;
    if (link.getAttribute('target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI).href;
    } catch {
      return;
    }
    if (!external.test(url)) return;
    event.preventDefault();
    call('plugin:opener|open_url', { url }).catch(() => {});
  });
})();
)JS";
}

}  // namespace kavra::shell
