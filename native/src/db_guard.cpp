#include "db_guard.h"

#include <strings.h>

#include <array>

namespace kavra::db {

namespace {

// The reason for the last refusal on this thread. The authorizer runs on the
// thread that prepares or steps the statement, which reads the error at once.
thread_local std::string t_refusal;

constexpr const char* kOtherFile = "Not allowed: a statement may not open another database file";
constexpr const char* kDetach = "Not allowed: a statement may not detach a database";

// Functions that load code or write the store's contents elsewhere.
constexpr std::array<const char*, 2> kRefusedFunctions = {"load_extension", "sqlcipher_export"};

// Pragmas that point the connection at files or folders outside the store.
constexpr std::array<const char*, 3> kRefusedPragmas = {"temp_store_directory", "data_store_directory",
                                                         "cipher_log"};

template <std::size_t N>
bool names_one_of(const char* name, const std::array<const char*, N>& names) {
  if (!name) return false;
  for (const char* refused : names) {
    if (::strcasecmp(name, refused) == 0) return true;
  }
  return false;
}

int refuse(std::string reason) {
  t_refusal = std::move(reason);
  return SQLITE_DENY;
}

int authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      // An empty name is a private temporary database that lives and dies with
      // the statement (plain VACUUM rebuilds the store through one); any other
      // name, or a name computed by an expression (no text here), is a file.
      if (arg1 && arg1[0] == '\0') return SQLITE_OK;
      return refuse(kOtherFile);
    case SQLITE_DETACH:
      return refuse(kDetach);
    case SQLITE_FUNCTION:
      if (names_one_of(arg2, kRefusedFunctions)) return refuse(std::string("Not allowed: the function ") + arg2);
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      if (names_one_of(arg1, kRefusedPragmas)) return refuse(std::string("Not allowed: PRAGMA ") + arg1);
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

void install_statement_guard(sqlite3* conn) { sqlite3_set_authorizer(conn, authorize, nullptr); }

std::optional<std::string> refusal_text(sqlite3* conn) {
  // SQLite reports a denial with SQLITE_AUTH, or for a function as a plain
  // error "not authorized to use function: <name>".
  if (t_refusal.empty()) return std::nullopt;
  const char* message = sqlite3_errmsg(conn);
  const bool denied = (sqlite3_extended_errcode(conn) & 0xFF) == SQLITE_AUTH ||
                      (message && std::string_view(message).starts_with("not authorized"));
  if (!denied) return std::nullopt;
  return t_refusal;
}

}  // namespace kavra::db
