#include "shell/gtk/view_settings.h"

#include <cstdlib>
#include <string_view>

namespace velmorant::shell::gtk {

namespace {

// Measured under Xvfb's software GL (bench/idle-wall.js): with compositing the interface's
// clock, ticker and slideshow cost two to three times the CPU they cost without.
// VELMORANT_WEBVIEW_ACCELERATION ("always" or "never") sets the policy of every view; the
// benchmark compares both with it.
void apply_acceleration_policy(WebKitSettings* settings, ViewRole role) {
  const char* chosen = std::getenv("VELMORANT_WEBVIEW_ACCELERATION");
  std::string_view policy = chosen ? chosen : "";
  if (policy == "always")
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  else if (policy == "never" || role == ViewRole::interface)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

WebKitSettings* new_view_settings(ViewRole role) {
  WebKitSettings* settings = webkit_settings_new();
  apply_acceleration_policy(settings, role);
  return settings;
}

}  // namespace velmorant::shell::gtk
