// Web views of the GTK backend: the main one and the child views laid over it, each allocated
// exactly the rectangle it was given.
#include <libsoup/soup.h>

#include <algorithm>
#include <cmath>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_state.h"
#include "shell/gtk/view_settings.h"

namespace velmorant::shell::gtk {
namespace {

// The host of an address as the token header rule compares it: no port, no trailing dots,
// lower case; empty when there is none.
std::string host_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  while (!host.empty() && host.back() == '.') host.pop_back();
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host;
}

// WebKit keeps the extra headers of a request when it follows a redirect. A redirect of a
// header-carrying load that leaves the header's host is therefore stopped and the target loaded
// afresh as a plain load, so the headers never reach another host. Any navigation the page starts
// itself ends the guarded load: it carries no extra headers.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* v = static_cast<Webview*>(data);
  if (v->header_host.empty()) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string host = host_of(uri);
  if (!webkit_navigation_action_is_redirect(action)) {
    if (v->header_load_pending) {
      // The header-carrying load itself, or a navigation asked for before it (the first blank page).
      if (host == v->header_host) v->header_load_pending = false;
      return FALSE;
    }
    v->header_host.clear();
    return FALSE;
  }
  if (host == v->header_host) return FALSE;
  v->header_host.clear();
  v->header_load_pending = false;
  std::string target = uri ? uri : "";
  webkit_policy_decision_ignore(decision);
  webkit_web_view_load_uri(view, target.c_str());
  return TRUE;
}

constexpr const char* BOUNDS_KEY = "velmorant-bounds";

// A child view is allocated exactly its rectangle, whatever size it asked for before, so that it
// shrinks as readily as it grows.
gboolean on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
  auto* bounds = static_cast<GdkRectangle*>(g_object_get_data(G_OBJECT(child), BOUNDS_KEY));
  if (!bounds) return FALSE;
  GtkRequisition asked;  // GTK wants a widget's size asked for before the widget is allocated
  gtk_widget_get_preferred_size(child, &asked, nullptr);
  *allocation = *bounds;
  return TRUE;
}

}  // namespace

Webview& webview(State& s, const std::string& label) {
  auto it = s.webviews.find(label);
  if (it == s.webviews.end()) throw Error("webview not found: " + label);
  return it->second;
}

void install_child_placement(Window& w) {
  g_signal_connect(w.overlay, "get-child-position", G_CALLBACK(on_child_position), nullptr);
}

void prepare_child(State& s, Webview& v) {
  g_object_set_data(G_OBJECT(v.view), BOUNDS_KEY, &v.bounds);
  g_signal_connect(v.view, "decide-policy", G_CALLBACK(on_decide_policy), &v);
  watch_web_process(s, v);
}

void forget_child(State& s, Webview& v) {
  g_signal_handlers_disconnect_by_data(v.view, &v);
  g_signal_handlers_disconnect_by_data(v.view, &s);
}

}  // namespace velmorant::shell::gtk

namespace velmorant::shell {
using gtk::webview;

std::vector<std::string> GtkShell::webview_labels() {
  std::lock_guard<std::mutex> g(s_->registry_lock);
  std::vector<std::string> out;
  for (const auto& [label, _] : s_->webviews) out.push_back(label);
  return out;
}

bool GtkShell::has_webview(const std::string& label) {
  std::lock_guard<std::mutex> g(s_->registry_lock);
  return s_->webviews.count(label) > 0;
}

void GtkShell::add_child_webview(const std::string& window_label, const ChildViewSpec& spec) {
  if (s_->webviews.count(spec.label)) throw Error("a webview with label `" + spec.label + "` already exists");
  auto& win = gtk::window(*s_, window_label);
  gtk::Webview* added;
  {
    std::lock_guard<std::mutex> g(s_->registry_lock);
    added = &s_->webviews[spec.label];
  }
  auto& v = *added;
  v.label = spec.label;
  v.window = window_label;
  v.child = true;
  v.content = webkit_user_content_manager_new();
  for (const auto& script : spec.scripts) {
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(v.content, us);
    webkit_user_script_unref(us);
  }
  v.settings = gtk::new_view_settings();
  if (!spec.user_agent.empty()) webkit_settings_set_user_agent(v.settings, spec.user_agent.c_str());
  webkit_settings_set_enable_developer_extras(v.settings, FALSE);
  v.view = gtk::new_child_view(*s_, v);
  gtk::prepare_child(*s_, v);
  set_webview_bounds(spec.label, spec.rect);
  gtk_overlay_add_overlay(GTK_OVERLAY(win.overlay), GTK_WIDGET(v.view));
  gtk_widget_show(GTK_WIDGET(v.view));
  if (spec.url != "about:blank") v.page_uri = spec.url;
  webkit_web_view_load_uri(v.view, spec.url.c_str());
}

void GtkShell::set_webview_bounds(const std::string& label, const Rect& r) {
  auto& v = webview(*s_, label);
  if (!v.child) throw Error("the main web view fills its window");
  // Edges are rounded, not the size, so that panels side by side leave no gap between them.
  long left = std::lround(r.x), top = std::lround(r.y);
  long width = std::lround(r.x + r.width) - left, height = std::lround(r.y + r.height) - top;
  v.bounds = GdkRectangle{static_cast<int>(std::max(0L, left)), static_cast<int>(std::max(0L, top)),
                          static_cast<int>(std::max(0L, width)), static_cast<int>(std::max(0L, height))};
  gtk_widget_queue_allocate(gtk::window(*s_, v.window).overlay);
}

Rect GtkShell::webview_bounds(const std::string& label) {
  auto& v = webview(*s_, label);
  GtkWidget* w = GTK_WIDGET(v.view);
  int x = 0, y = 0;
  auto& win = gtk::window(*s_, v.window);
  if (v.child) gtk_widget_translate_coordinates(w, win.overlay, 0, 0, &x, &y);
  return Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(gtk_widget_get_allocated_width(w)),
              static_cast<double>(gtk_widget_get_allocated_height(w))};
}

void GtkShell::show_webview(const std::string& label) { gtk_widget_show(GTK_WIDGET(webview(*s_, label).view)); }
void GtkShell::hide_webview(const std::string& label) { gtk_widget_hide(GTK_WIDGET(webview(*s_, label).view)); }

void GtkShell::set_webview_zoom(const std::string& label, double zoom) {
  webkit_web_view_set_zoom_level(webview(*s_, label).view, zoom);
}

void GtkShell::navigate(const std::string& label, const std::string& url) {
  auto& v = webview(*s_, label);
  v.header_host.clear();
  v.header_load_pending = false;
  v.page_uri = url;
  webkit_web_view_load_uri(v.view, url.c_str());
}

void GtkShell::load_with_headers(const std::string& label, const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers) {
  auto& v = webview(*s_, label);
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) throw Error("not a URL WebKit accepts");
  WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
  if (!headers.empty()) {
    // Only HTTP requests have headers; a load without any (about:blank) needs none.
    SoupMessageHeaders* h = webkit_uri_request_get_http_headers(request);
    if (!h) {
      g_object_unref(request);
      throw Error("the request cannot carry headers");
    }
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  }
  v.header_host = headers.empty() ? std::string() : gtk::host_of(url.c_str());
  v.header_load_pending = !v.header_host.empty();
  v.page_uri = url;
  webkit_web_view_load_request(v.view, request);
  g_object_unref(request);
}

// A view renewed after its web process ended stands in for the page it showed until it loads one.
void GtkShell::reload(const std::string& label) {
  auto& v = webview(*s_, label);
  if (v.stands_in)
    webkit_web_view_load_uri(v.view, v.page_uri.c_str());
  else
    webkit_web_view_reload(v.view);
}

std::string GtkShell::current_url(const std::string& label) {
  auto& v = webview(*s_, label);
  if (v.stands_in) return v.page_uri;
  const char* uri = webkit_web_view_get_uri(v.view);
  return uri ? uri : "";
}

void GtkShell::evaluate_script(const std::string& label, const std::string& script) {
  webkit_web_view_evaluate_javascript(webview(*s_, label).view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Events reach the page through one fixed function, called with the event's name and payload as
// JSON text: a new script for every event left its compiled code behind in the web process.
void GtkShell::emit(const std::string& event, const Json& payload) {
  static constexpr const char* DELIVER =
      "const [name, payload] = JSON.parse(event); const deliver = window.__velmorantEvent;"
      " if (deliver) deliver(name, payload);";
  const auto json = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
  const std::string text = "[" + json(Json(event)) + "," + json(payload) + "]";
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "event", "s", text.c_str());
  // The call leaves the arguments' floating reference alone: taken here, given back after it.
  GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&args));
  webkit_web_view_call_async_javascript_function(webview(*s_, "main").view, DELIVER, -1, arguments, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
  g_variant_unref(arguments);
}

void GtkShell::close_webview(const std::string& label) {
  auto& v = webview(*s_, label);
  if (!v.child) throw Error("the main web view cannot be closed");
  GtkWidget* w = GTK_WIDGET(v.view);
  gtk::forget_child(*s_, v);
  gtk::forget_web_process(*s_, v);
  WebKitUserContentManager* content = v.content;
  WebKitSettings* settings = v.settings;
  {
    std::lock_guard<std::mutex> g(s_->registry_lock);
    s_->webviews.erase(label);
  }
  gtk_widget_destroy(w);
  g_object_unref(content);
  g_object_unref(settings);
}

}  // namespace velmorant::shell
