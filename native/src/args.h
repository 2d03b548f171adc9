// Reading a command's arguments from its JSON object, with the exact texts the
// page sees. A mismatch names the JSON types, never the value: it may be a
// password or a key.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kavra {

struct ArgError {
  std::string text;
};

// One statement of a batch: its SQL text, its parameters and whether its rows are wanted.
struct SqlStatement {
  std::string sql;
  Json params;  // null or an array; the elements are checked when bound
  bool rows = false;
};

class ArgReader {
 public:
  ArgReader(std::string_view command, const Json& args);

  std::string text(const char* key) const;
  std::optional<std::string> opt_text(const char* key) const;
  bool boolean(const char* key) const;
  std::optional<bool> opt_boolean(const char* key) const;
  std::optional<std::vector<std::string>> opt_text_list(const char* key) const;
  // An array of JSON values (statement parameters); its elements are checked by the command.
  std::optional<Json> opt_array(const char* key) const;
  // A list of statements, each a map {sql, params?, rows?}.
  std::vector<SqlStatement> statement_list(const char* key) const;

 private:
  const Json* find(const char* key) const;
  [[noreturn]] void missing(const char* key) const;
  [[noreturn]] void mismatch(const char* key, const Json& found, const char* expected) const;

  std::string command_;
  const Json& args_;
};

// The JSON reader's name for a value's type: "null", "boolean", "integer", ...
std::string json_type_name(const Json& value);

}  // namespace kavra
