// The command dispatcher: the page's named commands, matched byte for byte,
// their arguments read in table order, the three application commands run on
// the main thread and every other command's work on the blocking pool.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "export_files.h"
#include "lifecycle.h"
#include "platform.h"
#include "pool.h"
#include "result.h"
#include "secrets.h"

namespace kavra {

// The shared native state, placed once at start and living as long as the process.
struct SharedState {
  lifecycle::CloseGuard close_guard;
  db::DbState db;
  secrets::Secrets secrets;
  export_files::OpenExports exports;

  explicit SharedState(std::shared_ptr<secrets::SecretStore> store) : secrets(std::move(store)) {}
};

// Called exactly once per handled call, on the main context.
using Responder = std::function<void(Result)>;

class Dispatcher {
 public:
  Dispatcher(SharedState& state, AppHandle& app, BlockingPool& pool);

  // Handles the call and returns true when `name` is one of the commands;
  // otherwise returns false and leaves the reply to the caller.
  bool dispatch(std::string_view name, const Json& args, Responder reply);

  // The names of every command, in table order.
  static std::vector<std::string_view> command_names();

 private:
  SharedState& state_;
  AppHandle& app_;
  BlockingPool& pool_;
};

// The reply text for a name no one handles.
std::string command_not_found(std::string_view name);

}  // namespace kavra
