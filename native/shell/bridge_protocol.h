// The wire format between a page and the shell. A call is one JSON text
// {"key","cmd","args"}; the reply is one JSON text {"ok":true,"value"} or
// {"ok":false,"error"} (text keeps the reply's key order, which a native object
// reply would lose on its way to the page). Events reach the page through
// `window.__kavraEmit(name, payload)`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kavra::shell {

struct BridgeCall {
  std::string cmd;
  Json args;  // an object; {} when the page sent none
  // The message nests deeper than a request may (kavra-host's limit): the
  // call is answered with kavra-host's refusal and never run.
  bool too_deep = false;
};

// The call in `text` when it carries `key`; nothing when it does not (wrong or
// missing key, or not a call at all): such a message is dropped unanswered.
// Nothing deeper than the request limit is built.
std::optional<BridgeCall> parse_bridge_call(std::string_view text, std::string_view key);

// The one line written to standard error for a dropped message. It holds
// neither the message nor any key.
std::string dropped_message_line(std::string_view label);

// The reply text for a command's outcome.
std::string encode_reply(const Result& result);

// A new per-page key: 32 random bytes as 64 hexadecimal characters.
std::string new_page_key();

// Event names are made of letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);
std::string invalid_event_name(std::string_view name);

// The script that hands one event to the page's listeners.
std::string event_script(std::string_view name, const Json& payload);

// The script injected at the start of every top-level document of a window:
// the frozen `window.__KAVRA__` {key, label}, `window.print` replaced by the
// shell's print operation, and the click handler that hands external links to
// the system's URL opener.
std::string page_user_script(std::string_view key, std::string_view label);

}  // namespace kavra::shell
