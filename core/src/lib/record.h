// Reading one record of a command's arguments: a JSON object with camelCase keys (unknown keys
// ignored) or an array of its values in table order. A missing required field, a field given
// twice (json::parse_keeping_duplicates keeps both) or a value of the wrong type throws the
// invalid-arguments Error of the argument the record came in.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "lib/args.h"
#include "lib/error.h"
#include "lib/json.h"

namespace velmorant {

struct Field {
  const char* name;
  bool required;
};

class Record {
 public:
  // `what` names the record in the error texts ("struct WidgetView"); `key` and `command` name
  // the argument. All three and the value outlive the record.
  Record(const Json& value, const char* what, std::string_view key, std::string_view command)
      : value_(value), key_(key), command_(command) {
    if (!value_.is_object() && !value_.is_array())
      fail("invalid type: " + Args::describe(value_) + ", expected struct " + what);
  }

  // The field's value, or nullptr when an optional field is missing.
  const Json* field(size_t index, Field f) const {
    const Json* v = nullptr;
    if (value_.is_object()) {
      // Records usually arrive with their members in table order: that place is tried first.
      const auto& members = value_.get_ref<const Json::object_t&>();
      if (index < members.size() && (members.begin() + index)->first == f.name) {
        v = &(members.begin() + index)->second;
      } else if (auto it = value_.find(f.name); it != value_.end()) {
        v = &*it;
      }
    } else if (index < value_.size()) {
      v = &value_[index];
    }
    if (!v && f.required) fail(value_.is_object() ? std::string("missing field `") + f.name + "`"
                                                  : "invalid length " + std::to_string(value_.size()) +
                                                        ", expected more fields");
    if (v && value_.is_object()) {
      const auto& members = value_.get_ref<const Json::object_t&>();
      if (std::count_if(members.begin(), members.end(), [&](const auto& m) { return m.first == f.name; }) > 1)
        fail(std::string("duplicate field `") + f.name + "`");
    }
    return v;
  }

  void check_length(size_t fields) const {
    if (value_.is_array() && value_.size() > fields)
      fail("invalid length " + std::to_string(value_.size()) + ", expected " + std::to_string(fields) + " fields");
  }

  double number(size_t i, Field f) const {
    const Json* v = field(i, f);
    if (!v->is_number()) fail("invalid type: " + Args::describe(*v) + ", expected f64");
    return v->get<double>();
  }
  std::string string(size_t i, Field f) const { return std::string(text(i, f)); }
  // The same text, borrowed from the value: valid as long as the value is.
  std::string_view text(size_t i, Field f) const {
    const Json* v = field(i, f);
    if (!v) return {};
    if (!v->is_string()) fail("invalid type: " + Args::describe(*v) + ", expected a string");
    return v->get_ref<const std::string&>();
  }
  bool boolean(size_t i, Field f) const {
    const Json* v = field(i, f);
    if (!v) return false;
    if (!v->is_boolean()) fail("invalid type: " + Args::describe(*v) + ", expected a boolean");
    return v->get<bool>();
  }
  // A required array field (an empty array when an optional one is missing).
  const Json& sequence(size_t i, Field f) const {
    static const Json empty = Json::array();
    const Json* v = field(i, f);
    if (!v) return empty;
    if (!v->is_array()) fail("invalid type: " + Args::describe(*v) + ", expected a sequence");
    return *v;
  }

  [[noreturn]] void fail(const std::string& reason) const {
    throw Error(Args::invalid(std::string(key_), std::string(command_), reason));
  }

 private:
  const Json& value_;
  std::string_view key_, command_;
};

}  // namespace velmorant
