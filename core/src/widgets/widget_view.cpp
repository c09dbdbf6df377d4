/*
 * Converts the JSON arguments of the apply command into typed records. Each reader wraps its value
 * in a Record, checks the length and then fetches the fields by position and key, so both the
 * object form and the array form go through the same calls. The argument key and command name are
 * handed down for the error texts.
 */
#include "widgets/widget_view.h"

#include "lib/args.h"
#include "lib/error.h"
#include "lib/record.h"

namespace velmorant::widgets {

std::vector<WidgetView> read_views(const Json& value, const std::string& key, const std::string& command) {
  if (!value.is_array()) throw Error(Args::invalid(key, command, "invalid type: " + Args::describe(value) + ", expected a sequence"));
  std::vector<WidgetView> views;
  views.reserve(value.size());
  for (const auto& item : value) {
    Record r(item, "WidgetView", key, command);
    // The length and the positions 0 to 10 belong together: a new field needs its own position and
    // a larger length here.
    r.check_length(11);
    WidgetView v;
    v.id = r.text(0, {"id", true});
    v.url = r.text(1, {"url", true});
    v.x = r.number(2, {"x", true});
    v.y = r.number(3, {"y", true});
    v.width = r.number(4, {"width", true});
    v.height = r.number(5, {"height", true});
    v.visible = r.boolean(6, {"visible", true});
    v.zoom = r.number(7, {"zoom", true});
    v.suppress_popups = r.boolean(8, {"suppressPopups", false});
    v.auto_reload = r.boolean(9, {"autoReload", false});
    // Only a view of the token is kept, so the JSON must outlive the returned records.
    v.x_token = req_headers::SecretView(r.text(10, {"xToken", false}));
    views.push_back(v);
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
  in.views = read_views(args.value("views"), "views", args.command());  // a missing key throws its text
  // An absent optional argument leaves its field empty, which the apply step takes as no vertical
  // offset or no scrollbar theme.
  if (const Json* v = args.opt_value("viewport")) in.viewport = read_viewport(*v, "viewport", args.command());
  if (const Json* s = args.opt_value("scrollbar")) in.scrollbar = read_scrollbar(*s, "scrollbar", args.command());
  return in;
}

}  // namespace velmorant::widgets
