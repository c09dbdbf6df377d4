// The records the interface sends with widgets_apply, and their readers. A record is a JSON
// object with camelCase keys (unknown keys ignored) or an array of its values in table order.
// A missing required key or a value of the wrong type throws the invalid-arguments Error of the
// argument it came in, so the whole call fails before anything is applied. The texts of a view
// are borrowed from the JSON it was read from and live as long as that value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/args.h"
#include "lib/json.h"
#include "req_headers/secret.h"

namespace velmorant::widgets {

struct WidgetView {
  std::string_view id;
  std::string_view url;
  double x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  double zoom = 1;
  bool suppress_popups = false;
  bool auto_reload = false;
  req_headers::SecretView x_token;
};

struct Viewport {
  double width = 0, height = 0;
};

struct ScrollbarTheme {
  std::string thumb;
  std::string mode;
};

// `key` and `command` name the argument in the error text.
std::vector<WidgetView> read_views(const Json& value, const std::string& key, const std::string& command);
Viewport read_viewport(const Json& value, const std::string& key, const std::string& command);
ScrollbarTheme read_scrollbar(const Json& value, const std::string& key, const std::string& command);

// The arguments of widgets_apply: `views`, and the optional `viewport` and `scrollbar`. The views
// borrow their texts from `args`.
struct ApplyArgs {
  std::vector<WidgetView> views;
  std::optional<Viewport> viewport;
  std::optional<ScrollbarTheme> scrollbar;
};
ApplyArgs read_apply_args(const Args& args);

}  // namespace velmorant::widgets
