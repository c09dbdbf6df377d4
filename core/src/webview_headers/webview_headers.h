// The header-carrying native load of a child web view: the window shell builds a request whose
// headers carry the given pairs (on WebKitGTK a WebKitURIRequest with soup headers, loaded with
// webkit_web_view_load_request) for the main-frame load of the address.
#pragma once

#include <string>

#include "req_headers/header_rule.h"
#include "shell/shell.h"

namespace velmorant::webview_headers {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::webview_headers";

// Hands the load to the main thread. Fails with the shell's text when the view cannot be reached;
// an address the web engine refuses is logged there and loads nothing.
void load(shell::Shell& shell, const std::string& label, const std::string& address,
          const req_headers::Headers& headers);

}  // namespace velmorant::webview_headers
