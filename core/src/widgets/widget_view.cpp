#include "widgets/widget_view.h"

#include "lib/args.h"
#include "lib/error.h"

namespace velmorant::widgets {
namespace {

struct Field {
  const char* name;
  bool required;
};

// Walks one record, object or array, and hands each present field to `take`.
class Record {
 public:
  Record(const Json& value, const char* what, std::string key, std::string command)
      : value_(value), key_(std::move(key)), command_(std::move(command)) {
    if (!value_.is_object() && !value_.is_array())
      fail("invalid type: " + Args::describe(value_) + ", expected struct " + what);
  }

  // The field's value, or nullptr when an optional field is missing.
  const Json* field(size_t index, Field f) const {
    const Json* v = nullptr;
    if (value_.is_object()) {
      auto it = value_.find(f.name);
      if (it != value_.end()) v = &*it;
    } else if (index < value_.size()) {
      v = &value_[index];
    }
    if (!v && f.required) fail(value_.is_object() ? std::string("missing field `") + f.name + "`"
                                                  : "invalid length " + std::to_string(value_.size()) +
                                                        ", expected more fields");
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
  std::string string(size_t i, Field f) const {
    const Json* v = field(i, f);
    if (!v) return {};
    if (!v->is_string()) fail("invalid type: " + Args::describe(*v) + ", expected a string");
    return v->get<std::string>();
  }
  bool boolean(size_t i, Field f) const {
    const Json* v = field(i, f);
    if (!v) return false;
    if (!v->is_boolean()) fail("invalid type: " + Args::describe(*v) + ", expected a boolean");
    return v->get<bool>();
  }

  [[noreturn]] void fail(const std::string& reason) const { throw Error(Args::invalid(key_, command_, reason)); }

 private:
  const Json& value_;
  std::string key_, command_;
};

}  // namespace

std::vector<WidgetView> read_views(const Json& value, const std::string& key, const std::string& command) {
  if (!value.is_array()) throw Error(Args::invalid(key, command, "invalid type: " + Args::describe(value) + ", expected a sequence"));
  std::vector<WidgetView> views;
  views.reserve(value.size());
  for (const auto& item : value) {
    Record r(item, "WidgetView", key, command);
    r.check_length(11);
    WidgetView v;
    v.id = r.string(0, {"id", true});
    v.url = r.string(1, {"url", true});
    v.x = r.number(2, {"x", true});
    v.y = r.number(3, {"y", true});
    v.width = r.number(4, {"width", true});
    v.height = r.number(5, {"height", true});
    v.visible = r.boolean(6, {"visible", true});
    v.zoom = r.number(7, {"zoom", true});
    v.suppress_popups = r.boolean(8, {"suppressPopups", false});
    v.auto_reload = r.boolean(9, {"autoReload", false});
    v.x_token = req_headers::Secret(r.string(10, {"xToken", false}));
    views.push_back(std::move(v));
  }
  return views;
}

Viewport read_viewport(const Json& value, const std::string& key, const std::string& command) {
  Record r(value, "Viewport", key, command);
  r.check_length(2);
  return Viewport{r.number(0, {"width", true}), r.number(1, {"height", true})};
}

ScrollbarTheme read_scrollbar(const Json& value, const std::string& key, const std::string& command) {
  Record r(value, "ScrollbarTheme", key, command);
  r.check_length(2);
  return ScrollbarTheme{r.string(0, {"thumb", true}), r.string(1, {"mode", true})};
}

ApplyArgs read_apply_args(const Args& args) {
  ApplyArgs in;
  auto views = args.opt_value("views");
  if (!views) args.value("views");  // a missing key throws the missing-key text
  in.views = read_views(views ? *views : Json(nullptr), "views", args.command());
  if (auto v = args.opt_value("viewport")) in.viewport = read_viewport(*v, "viewport", args.command());
  if (auto s = args.opt_value("scrollbar")) in.scrollbar = read_scrollbar(*s, "scrollbar", args.command());
  return in;
}

}  // namespace velmorant::widgets
