/*
 * Reads typed values out of a command's JSON arguments and words each failure as one kind of
 * Error. The getters go through find, which treats null as missing, except value, which looks the
 * key up itself so that null gets through. Arguments that are not an object behave as if they had
 * no keys.
 */
#include "lib/args.h"

namespace velmorant {

std::string Args::describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump adds the quotes and escapes itself, so a string gets no backticks.
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

Args::Args(std::string command, Json object, std::string window, std::string webview)
    : command_(std::move(command)), object_(std::move(object)), window_(std::move(window)), webview_(std::move(webview)) {}

std::string Args::invalid(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// The pointer leads into object_. With {"a": null}, opt_text("a") gives nothing and text("a")
// reports a missing key.
const Json* Args::find(const char* key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void Args::missing(const char* key) const {
  throw Error(invalid(key, command_, "command " + command_ + " missing required key " + key));
}

void Args::mistyped(const char* key, const Json& value, const char* expected) const {
  throw Error(invalid(key, command_, "invalid type: " + describe(value) + ", expected " + expected));
}

std::string Args::text(const char* key) const {
  auto v = opt_text(key);
  // missing does not return, so v holds a value after this line.
  if (!v) missing(key);
  return *v;
}

std::optional<std::string> Args::opt_text(const char* key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) mistyped(key, *v, "a string");
  return v->get<std::string>();
}

bool Args::boolean(const char* key) const {
  auto v = opt_boolean(key);
  if (!v) missing(key);
  return *v;
}

std::optional<bool> Args::opt_boolean(const char* key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) mistyped(key, *v, "a boolean");
  return v->get<bool>();
}

int64_t Args::integer(const char* key) const {
  const Json* v = find(key);
  if (!v) missing(key);
  // Must come before the integer test, which unsigned numbers pass too: 9223372036854775808 would
  // otherwise be converted to a negative number. A float such as 1.0 is refused below.
  if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    mistyped(key, *v, "i64");
  if (!v->is_number_integer()) mistyped(key, *v, "i64");
  return v->get<int64_t>();
}

// The reference points into this object's own JSON, so it must not outlive the Args.
const Json& Args::value(const char* key) const {
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it != object_.end()) return *it;
  }
  missing(key);
}

const Json* Args::opt_value(const char* key) const { return find(key); }

}  // namespace velmorant
