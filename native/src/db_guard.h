// What the page's SQL may do on the shared connection. The page keeps the
// store in one file and never needs another, so statements that open, export
// to or configure other files are refused where SQLite compiles them: an
// authorizer sees every action of a statement as it is prepared (and the
// ATTACH that VACUUM INTO runs as it steps), however the text is spelled.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace kavra::db {

// Installs the guard on `conn`. Every statement prepared on it afterwards is
// checked; a refused one fails and `refusal_text` tells why.
void install_statement_guard(sqlite3* conn);

// Why the guard refused the last statement on this thread, when the error on
// `conn` is the guard's refusal; nullopt otherwise.
std::optional<std::string> refusal_text(sqlite3* conn);

// The refusal for SQL text that holds a NUL: SQLite reads no further than a
// NUL, so whatever follows one would silently not run.
inline constexpr const char* kNulInSql = "Not allowed: the SQL text holds a NUL character";

// Whether `sql` holds a NUL character.
inline bool holds_nul(std::string_view sql) { return sql.find('\0') != std::string_view::npos; }

}  // namespace kavra::db
