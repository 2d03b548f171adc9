#include "args.h"

namespace kavra {

std::string json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "floating point";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

ArgReader::ArgReader(std::string_view command, const Json& args) : command_(command), args_(args) {}

const Json* ArgReader::find(const char* key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void ArgReader::missing(const char* key) const {
  throw ArgError{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: command " + command_ +
                 " missing required key " + key};
}

void ArgReader::mismatch(const char* key, const Json& found, const char* expected) const {
  throw ArgError{"invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: invalid type: " + json_type_name(found) + ", expected " + expected};
}

std::string ArgReader::text(const char* key) const {
  const Json* v = find(key);
  if (!v) missing(key);
  if (!v->is_string()) mismatch(key, *v, "a string");
  return v->get<std::string>();
}

std::optional<std::string> ArgReader::opt_text(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) mismatch(key, *v, "a string");
  return v->get<std::string>();
}

bool ArgReader::boolean(const char* key) const {
  const Json* v = find(key);
  if (!v) missing(key);
  if (!v->is_boolean()) mismatch(key, *v, "a boolean");
  return v->get<bool>();
}

std::optional<bool> ArgReader::opt_boolean(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) mismatch(key, *v, "a boolean");
  return v->get<bool>();
}

std::optional<std::vector<std::string>> ArgReader::opt_text_list(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_array()) mismatch(key, *v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_string()) mismatch(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<Json> ArgReader::opt_array(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_array()) mismatch(key, *v, "a sequence");
  return *v;
}

std::vector<SqlStatement> ArgReader::statement_list(const char* key) const {
  const Json* v = find(key);
  if (!v) missing(key);
  if (!v->is_array()) mismatch(key, *v, "a sequence");
  std::vector<SqlStatement> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_object()) mismatch(key, item, "a map");
    auto sql = item.find("sql");
    if (sql == item.end()) missing("sql");
    if (!sql->is_string()) mismatch("sql", *sql, "a string");
    SqlStatement statement{sql->get<std::string>(), Json(nullptr), false};
    if (auto params = item.find("params"); params != item.end() && !params->is_null()) {
      if (!params->is_array()) mismatch("params", *params, "a sequence");
      statement.params = *params;
    }
    if (auto rows = item.find("rows"); rows != item.end() && !rows->is_null()) {
      if (!rows->is_boolean()) mismatch("rows", *rows, "a boolean");
      statement.rows = rows->get<bool>();
    }
    out.push_back(std::move(statement));
  }
  return out;
}

}  // namespace kavra
