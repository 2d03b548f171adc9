#include "lib.h"

#include <array>
#include <filesystem>

#include "args.h"
#include "backup.h"
#include "crypto.h"
#include "files.h"
#include "info.h"
#include "keys.h"

namespace kavra {

namespace {

namespace fs = std::filesystem;

// What the command table hands a command: the shared state and the app handle.
struct Context {
  SharedState& state;
  AppHandle& app;
};

// The work of a pool command, with the data folder when the command needs it.
using Work = std::function<Result(const fs::path& data_dir)>;

enum class Runs { Main, Pool, PoolWithDataDir };

struct Command {
  std::string_view name;
  Runs runs;
  // Reads the arguments (throwing ArgError at the first bad one) and binds the work.
  Work (*bind)(const ArgReader& args, Context& ctx);
};

// Commands whose work needs no data folder ignore it.
template <class F>
Work plain(F f) {
  return [f = std::move(f)](const fs::path&) { return f(); };
}

const std::array<Command, 37> kCommands{{
    {"db_open", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context& c) -> Work {
       auto path = a.text("path");
       auto key = a.opt_text("key");
       const bool create = a.opt_boolean("create").value_or(true);
       return [c, path, key, create](const fs::path& dir) { return db::db_open(c.state.db, dir, path, key, create); };
     }},
    {"db_close", Runs::Pool,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return db::db_close(c.state.db); }); }},
    {"db_run", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto sql = a.text("sql");
       auto params = a.opt_array("params");
       return plain([c, sql, params] { return db::db_run(c.state.db, sql, params); });
     }},
    {"db_all", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto sql = a.text("sql");
       auto params = a.opt_array("params");
       return plain([c, sql, params] { return db::db_all(c.state.db, sql, params); });
     }},
    {"db_batch", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto statements = a.statement_list("statements");
       const bool begin = a.opt_boolean("begin").value_or(false);
       const bool commit = a.opt_boolean("commit").value_or(false);
       return plain([c, statements = std::move(statements), begin, commit] {
         return db::db_batch(c.state.db, statements, begin, commit);
       });
     }},
    {"db_begin", Runs::Pool,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return db::db_begin(c.state.db); }); }},
    {"db_commit", Runs::Pool,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return db::db_commit(c.state.db); }); }},
    {"db_rollback", Runs::Pool,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return db::db_rollback(c.state.db); }); }},
    {"db_rename_file", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context& c) -> Work {
       auto from = a.text("from");
       auto to = a.text("to");
       return [c, from, to](const fs::path& dir) { return files::db_rename_file(c.state.db, dir, from, to); };
     }},
    {"db_file_exists", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context&) -> Work {
       auto name = a.text("name");
       return [name](const fs::path& dir) { return files::db_file_exists(dir, name); };
     }},
    {"db_delete_replaced", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context& c) -> Work {
       auto name = a.text("name");
       return [c, name](const fs::path& dir) { return files::db_delete_replaced(c.state.db, dir, name); };
     }},
    {"secret_get", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto name = a.text("name");
       return plain([c, name] { return secrets::secret_get(c.state.secrets, name); });
     }},
    {"secret_set", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto name = a.text("name");
       auto value = a.text("value");
       return plain([c, name, value] { return secrets::secret_set(c.state.secrets, name, value); });
     }},
    {"secret_delete", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto name = a.text("name");
       return plain([c, name] { return secrets::secret_delete(c.state.secrets, name); });
     }},
    {"secret_get_or_create", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto name = a.text("name");
       return plain([c, name] { return secrets::secret_get_or_create(c.state.secrets, name); });
     }},
    {"hash_password", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto password = a.text("password");
       return plain([password] { return crypto::hash_password(password); });
     }},
    {"verify_password", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto password = a.text("password");
       auto hash = a.text("hash");
       return plain([password, hash] { return crypto::verify_password(password, hash); });
     }},
    {"recovery_wrap", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto key = a.text("key");
       return plain([key] { return crypto::recovery_wrap(key); });
     }},
    {"recovery_unwrap", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto code = a.text("code");
       auto blob = a.text("blob");
       return plain([code, blob] { return crypto::recovery_unwrap(code, blob); });
     }},
    {"device_key_ensure", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("deviceId");
       return plain([c, id] { return keys::device_key_ensure(c.state.secrets, id); });
     }},
    {"device_key_sign", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("deviceId");
       auto message = a.text("message");
       return plain([c, id, message] { return keys::device_key_sign(c.state.secrets, id, message); });
     }},
    {"device_key_delete", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("deviceId");
       return plain([c, id] { return keys::device_key_delete(c.state.secrets, id); });
     }},
    {"backup_create", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context&) -> Work {
       auto dir = a.text("dir");
       auto passphrase = a.text("passphrase");
       auto name = a.text("name");
       auto key = a.text("key");
       auto store_name = a.opt_text("storeName");
       return [dir, passphrase, name, key, store_name](const fs::path& data_dir) {
         return backup::backup_create(data_dir, dir, passphrase, name, key, store_name);
       };
     }},
    {"backup_list", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto dir = a.text("dir");
       return plain([dir] { return backup::backup_list(dir); });
     }},
    {"backup_inspect", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto path = a.text("path");
       return plain([path] { return backup::backup_inspect(path); });
     }},
    {"backup_restore", Runs::PoolWithDataDir,
     [](const ArgReader& a, Context& c) -> Work {
       auto path = a.text("path");
       auto passphrase = a.text("passphrase");
       auto name = a.text("name");
       return [c, path, passphrase, name](const fs::path& data_dir) {
         return backup::backup_restore(c.state.db, data_dir, path, passphrase, name);
       };
     }},
    {"backup_delete", Runs::Pool,
     [](const ArgReader& a, Context&) -> Work {
       auto path = a.text("path");
       return plain([path] { return files::backup_delete(path); });
     }},
    {"pick_file", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto title = a.opt_text("title");
       auto extensions = a.opt_text_list("extensions");
       return plain([c, title, extensions] { return files::pick_file(c.app, title, extensions); });
     }},
    {"pick_folder", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto title = a.opt_text("title");
       return plain([c, title] { return files::pick_folder(c.app, title); });
     }},
    {"save_file_text", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto suggested = a.text("suggestedName");
       auto contents = a.text("contents");
       auto extension = a.opt_text("extension");
       return plain([c, suggested, contents, extension] {
         return files::save_file_text(c.app, suggested, contents, extension);
       });
     }},
    {"export_file_begin", Runs::PoolWithDataDir,
     [](const ArgReader&, Context& c) -> Work {
       return [c](const fs::path& dir) { return c.state.exports.begin(dir); };
     }},
    {"export_file_append", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("id");
       auto text = a.text("text");
       return plain([c, id, text] { return c.state.exports.append(id, text); });
     }},
    {"export_file_save", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("id");
       auto suggested = a.text("suggestedName");
       auto extension = a.opt_text("extension");
       return plain([c, id, suggested, extension] { return c.state.exports.save(c.app, id, suggested, extension); });
     }},
    {"export_file_discard", Runs::Pool,
     [](const ArgReader& a, Context& c) -> Work {
       auto id = a.text("id");
       return plain([c, id] { return c.state.exports.discard(id); });
     }},
    {"app_info", Runs::Main,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return info::app_info(c.app); }); }},
    {"app_exit", Runs::Main,
     [](const ArgReader&, Context& c) -> Work { return plain([c] { return lifecycle::app_exit(c.app); }); }},
    {"close_guard_set", Runs::Main,
     [](const ArgReader& a, Context& c) -> Work {
       bool enabled = a.boolean("enabled");
       return plain([c, enabled] { return lifecycle::close_guard_set(c.state.close_guard, enabled); });
     }},
}};

const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Dispatcher::Dispatcher(SharedState& state, AppHandle& app, BlockingPool& pool)
    : state_(state), app_(app), pool_(pool) {}

std::vector<std::string_view> Dispatcher::command_names() {
  std::vector<std::string_view> names;
  for (const auto& command : kCommands) names.push_back(command.name);
  return names;
}

bool Dispatcher::dispatch(std::string_view name, const Json& args, Responder reply) {
  const Command* command = find_command(name);
  if (!command) return false;

  Context ctx{state_, app_};
  Work work;
  try {
    work = command->bind(ArgReader(name, args), ctx);
  } catch (const ArgError& e) {
    reply(fail(e.text));
    return true;
  }

  if (command->runs == Runs::Main) {
    reply(run_guarded([&] { return work(fs::path()); }));
    return true;
  }

  AppHandle& app = app_;
  const bool needs_dir = command->runs == Runs::PoolWithDataDir;
  crypto::run_blocking(
      pool_,
      [work = std::move(work), needs_dir, &app]() -> Result {
        if (!needs_dir) return work(fs::path());
        auto dir = info::kavra_dir(app);
        if (!dir) return fail(dir.error());
        return work(dir.value());
      },
      std::move(reply));
  return true;
}

}  // namespace kavra
