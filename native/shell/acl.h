// The page's one capability: the shell operations that windows "main" and
// "customer" may call, only from pages served by the application's own scheme.
// The main window may call every granted operation and the application's own
// commands; the customer display only the events it lives on.
#pragma once

#include <span>
#include <string_view>

#include "result.h"

namespace kavra::shell {

enum class ShellOp {
  EventListen,
  EventUnlisten,
  EventEmit,
  EventEmitTo,
  WebviewCreateWindow,
  WebviewPrint,
  WindowGetAll,
  WindowShow,
  WindowClose,
  WindowAvailableMonitors,
  WindowCurrentMonitor,
  StoreLoad,
  StoreGet,
  StoreSet,
  StoreSave,
  HttpFetch,
  HttpFetchSend,
  HttpFetchReadBody,
  HttpFetchCancel,
  HttpFetchCancelBody,
  OpenerOpenUrl,
};

struct ShellOpName {
  std::string_view name;
  ShellOp op;
};

// Every granted operation with its page-facing name ("plugin:event|listen"),
// mirrored by the page-side modules in web/frame/shell.
std::span<const ShellOpName> granted_operations();

// Calls whose names begin "plugin:" are addressed to the shell's services;
// every other name is an application command.
bool is_shell_operation(std::string_view name);

// The operation when the calling page is the application's own and the name is
// granted to the window `label`; otherwise "Command <name> not allowed by ACL".
Expected<ShellOp> check_shell_call(std::string_view name, std::string_view label, bool local_page);

// Whether the application's commands (database, secrets, backups, files)
// answer the window `label`: only the main window's own page may call them;
// any other call is refused with "Command <name> not allowed by ACL".
bool may_call_commands(std::string_view label, bool local_page);

// Whether the window `label` may send the event `event` to a window. The
// customer display sends only its own events (its hello to the till); never
// one of the shell's, such as the main window's close request.
bool may_send_event(std::string_view label, std::string_view event);
// "Event <name> not allowed from window <label>"
std::string event_not_allowed(std::string_view event, std::string_view label);

// The text for a call refused by the capability.
std::string not_allowed_by_acl(std::string_view name);

}  // namespace kavra::shell
