#include "acl.h"

#include <array>
#include <string>

namespace kavra::shell {

namespace {

constexpr std::array<ShellOpName, 21> kGranted{{
    {"plugin:event|listen", ShellOp::EventListen},
    {"plugin:event|unlisten", ShellOp::EventUnlisten},
    {"plugin:event|emit", ShellOp::EventEmit},
    {"plugin:event|emit_to", ShellOp::EventEmitTo},
    {"plugin:webview|create_webview_window", ShellOp::WebviewCreateWindow},
    {"plugin:webview|print", ShellOp::WebviewPrint},
    {"plugin:window|get_all_windows", ShellOp::WindowGetAll},
    {"plugin:window|show", ShellOp::WindowShow},
    {"plugin:window|close", ShellOp::WindowClose},
    {"plugin:window|available_monitors", ShellOp::WindowAvailableMonitors},
    {"plugin:window|current_monitor", ShellOp::WindowCurrentMonitor},
    {"plugin:store|load", ShellOp::StoreLoad},
    {"plugin:store|get", ShellOp::StoreGet},
    {"plugin:store|set", ShellOp::StoreSet},
    {"plugin:store|save", ShellOp::StoreSave},
    {"plugin:http|fetch", ShellOp::HttpFetch},
    {"plugin:http|fetch_send", ShellOp::HttpFetchSend},
    {"plugin:http|fetch_read_body", ShellOp::HttpFetchReadBody},
    {"plugin:http|fetch_cancel", ShellOp::HttpFetchCancel},
    {"plugin:http|fetch_cancel_body", ShellOp::HttpFetchCancelBody},
    {"plugin:opener|open_url", ShellOp::OpenerOpenUrl},
}};

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kCustomerWindow = "customer";

// The customer display only hears the till's records and says hello back:
// it has no use for the store, the network, windows or the rest.
constexpr std::array<ShellOp, 3> kCustomerGranted{ShellOp::EventListen, ShellOp::EventUnlisten, ShellOp::EventEmitTo};

bool granted_to(std::string_view label, ShellOp op) {
  if (label == kMainWindow) return true;
  if (label != kCustomerWindow) return false;
  for (auto granted : kCustomerGranted) {
    if (granted == op) return true;
  }
  return false;
}

}  // namespace

std::span<const ShellOpName> granted_operations() { return kGranted; }

bool is_shell_operation(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

std::string not_allowed_by_acl(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

Expected<ShellOp> check_shell_call(std::string_view name, std::string_view label, bool local_page) {
  if (local_page) {
    for (const auto& entry : kGranted) {
      if (entry.name == name && granted_to(label, entry.op)) return entry.op;
    }
  }
  return fail(not_allowed_by_acl(name));
}

bool may_call_commands(std::string_view label, bool local_page) { return local_page && label == kMainWindow; }

bool may_send_event(std::string_view label, std::string_view event) {
  static constexpr std::array<std::string_view, 1> kDisplayEvents{"kavra:customer-display-hello"};
  if (label == kMainWindow) return true;
  if (label != kCustomerWindow) return false;
  for (auto own : kDisplayEvents) {
    if (own == event) return true;
  }
  return false;
}

std::string event_not_allowed(std::string_view event, std::string_view label) {
  return "Event " + std::string(event) + " not allowed from window " + std::string(label);
}

}  // namespace kavra::shell
