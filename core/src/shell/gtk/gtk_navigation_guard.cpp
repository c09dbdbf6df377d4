// The main view only ever shows the program's own page. WebKit does not say which frame a
// navigation is for until its response arrives, and the page's own frames may show other
// addresses, so a navigation of the top frame away from our scheme is refused in three places:
// its response (the top frame's main resource), its failure (no error page replaces ours), and,
// for about: pages, which have no response, the navigation itself.
#include <cstring>

#include "lib/log.h"
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

constexpr const char* TARGET = "velmorant_dashboard_lib::shell";

bool refuse(WebKitPolicyDecision* decision, const char* uri) {
  log::warn(TARGET, std::string("main view: navigation to ") + (uri ? uri : "(none)") + " refused");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !is_own_page(uri))
      return refuse(decision, uri);
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // about:srcdoc is a frame's own document; a top frame cannot be sent there.
  if (uri && std::strncmp(uri, "about:", 6) == 0 && std::strcmp(uri, "about:srcdoc") != 0)
    return refuse(decision, uri);
  return FALSE;
}

// A refused or failed load of another address leaves our page as it is, without an error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) {
  return is_own_page(uri) ? FALSE : TRUE;
}

}  // namespace

void install_navigation_guard(WebKitWebView* main_view) {
  g_signal_connect(main_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(main_view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace velmorant::shell::gtk
