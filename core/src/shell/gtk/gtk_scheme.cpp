// Serving the embedded interface to the main web view over the velmorant:// scheme. Other web
// views of the same context may ask for the scheme too; they are refused.
//
// The page itself is handed to the view with its address instead of being asked for over the
// scheme: a load over a custom scheme first waits for WebKit's network process, about 10 ms of
// the start-up (bench/startup.js), while the page's first script, which asks for the window,
// needs nothing but the page. What the page then loads comes over the scheme.
#include <libsoup/soup.h>

#include <string>

#include "shell/gtk/gtk_asset_stream.h"
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

void refuse(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(g_quark_from_static_string("velmorant-scheme"), 1, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<State*>(data);
  WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
  bool from_main = false;
  for (const auto& [label, v] : s.webviews)
    if (v.view == from && !v.child) from_main = true;
  if (!from_main) return refuse(request, "not available to this view");
  if (!s.config.assets) return refuse(request, "no assets");

  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = s.config.assets(path ? path : "/");
  if (!asset) return refuse(request, "not found");

  // Decompressed as WebKit reads it; the length is not known before.
  GInputStream* stream = asset_stream(std::move(asset->read));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, -1);
  webkit_uri_scheme_response_set_content_type(response, asset->mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The path of one of our addresses, without its query or fragment.
std::string path_of(const std::string& address) {
  std::string path = address.substr(ORIGIN.size());
  return path.substr(0, path.find_first_of("?#"));
}

std::string read_all(const Asset& asset) {
  std::string body;
  char buffer[16 * 1024];
  while (size_t n = asset.read(buffer, sizeof buffer)) body.append(buffer, n);
  return body;
}

}  // namespace

void load_own_page(State& s, WebKitWebView* view, const std::string& address) {
  if (auto asset = s.config.assets ? s.config.assets(path_of(address)) : std::nullopt) {
    try {
      std::string body = read_all(*asset);
      GBytes* bytes = g_bytes_new(body.data(), body.size());
      webkit_web_view_load_bytes(view, bytes, asset->mime.c_str(), nullptr, address.c_str());
      g_bytes_unref(bytes);
      return;
    } catch (const Error&) {
    }
  }
  // Without the page in hand, the scheme answers as it can.
  webkit_web_view_load_uri(view, address.c_str());
}

void install_scheme(State& s) {
  webkit_web_context_register_uri_scheme(s.context, SCHEME, on_request, &s, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
}

}  // namespace velmorant::shell::gtk
