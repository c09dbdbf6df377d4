// Web views of the GTK backend: the main one and the child views laid over it.
#include <libsoup/soup.h>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

std::string host_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  int port = g_uri_get_port(parsed);
  g_uri_unref(parsed);
  return port > 0 ? host + ":" + std::to_string(port) : host;
}

// A redirect that leaves the host of a header-carrying load is followed as a plain load, so the
// extra headers never reach another host.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* v = static_cast<Webview*>(data);
  if (v->header_host.empty()) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (host_of(uri) == v->header_host) return FALSE;
  v->header_host.clear();
  if (!webkit_navigation_action_is_redirect(action)) return FALSE;
  std::string target = uri ? uri : "";
  webkit_policy_decision_ignore(decision);
  webkit_web_view_load_uri(view, target.c_str());
  return TRUE;
}

}  // namespace

Webview& webview(State& s, const std::string& label) {
  auto it = s.webviews.find(label);
  if (it == s.webviews.end()) throw Error("webview not found: " + label);
  return it->second;
}

void install_redirect_guard(State&, Webview& v) {
  g_signal_connect(v.view, "decide-policy", G_CALLBACK(on_decide_policy), &v);
}

}  // namespace velmorant::shell::gtk

namespace velmorant::shell {
using gtk::webview;

std::vector<std::string> GtkShell::webview_labels() {
  std::vector<std::string> out;
  for (const auto& [label, _] : s_->webviews) out.push_back(label);
  return out;
}

bool GtkShell::has_webview(const std::string& label) { return s_->webviews.count(label) > 0; }

void GtkShell::add_child_webview(const std::string& window_label, const ChildViewSpec& spec) {
  if (s_->webviews.count(spec.label)) throw Error("a webview with label `" + spec.label + "` already exists");
  auto& win = gtk::window(*s_, window_label);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& script : spec.scripts) {
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, us);
    webkit_user_script_unref(us);
  }
  WebKitSettings* settings = webkit_settings_new();
  if (!spec.user_agent.empty()) webkit_settings_set_user_agent(settings, spec.user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s_->context, "settings", settings,
                                            "user-content-manager", content, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_widget_set_halign(view, GTK_ALIGN_START);
  gtk_widget_set_valign(view, GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(win.overlay), view);
  auto& v = s_->webviews[spec.label];
  v = gtk::Webview{spec.label, window_label, WEBKIT_WEB_VIEW(view), true, {}};
  gtk::install_redirect_guard(*s_, v);
  set_webview_bounds(spec.label, spec.rect);
  gtk_widget_show(view);
  webkit_web_view_load_uri(v.view, spec.url.c_str());
}

void GtkShell::set_webview_bounds(const std::string& label, const Rect& r) {
  auto& v = webview(*s_, label);
  if (!v.child) throw Error("the main web view fills its window");
  GtkWidget* w = GTK_WIDGET(v.view);
  gtk_widget_set_margin_start(w, static_cast<int>(r.x));
  gtk_widget_set_margin_top(w, static_cast<int>(r.y));
  gtk_widget_set_size_request(w, std::max(1, static_cast<int>(r.width)), std::max(1, static_cast<int>(r.height)));
}

void GtkShell::show_webview(const std::string& label) { gtk_widget_show(GTK_WIDGET(webview(*s_, label).view)); }
void GtkShell::hide_webview(const std::string& label) { gtk_widget_hide(GTK_WIDGET(webview(*s_, label).view)); }

void GtkShell::set_webview_zoom(const std::string& label, double zoom) {
  webkit_web_view_set_zoom_level(webview(*s_, label).view, zoom);
}

void GtkShell::navigate(const std::string& label, const std::string& url) {
  auto& v = webview(*s_, label);
  v.header_host.clear();
  webkit_web_view_load_uri(v.view, url.c_str());
}

void GtkShell::load_with_headers(const std::string& label, const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers) {
  auto& v = webview(*s_, label);
  WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
  SoupMessageHeaders* h = webkit_uri_request_get_http_headers(request);
  if (!h) {
    g_object_unref(request);
    throw Error("the request for " + url + " cannot carry headers");
  }
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  v.header_host = gtk::host_of(url.c_str());
  webkit_web_view_load_request(v.view, request);
  g_object_unref(request);
}

void GtkShell::reload(const std::string& label) { webkit_web_view_reload(webview(*s_, label).view); }

std::string GtkShell::current_url(const std::string& label) {
  const char* uri = webkit_web_view_get_uri(webview(*s_, label).view);
  return uri ? uri : "";
}

void GtkShell::evaluate_script(const std::string& label, const std::string& script) {
  webkit_web_view_evaluate_javascript(webview(*s_, label).view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void GtkShell::close_webview(const std::string& label) {
  auto& v = webview(*s_, label);
  if (!v.child) throw Error("the main web view cannot be closed");
  GtkWidget* w = GTK_WIDGET(v.view);
  g_signal_handlers_disconnect_by_data(w, &v);
  s_->webviews.erase(label);
  gtk_widget_destroy(w);
}

}  // namespace velmorant::shell
