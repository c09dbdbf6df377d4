#include "shell/gtk/view_settings.h"

#include <cstdlib>
#include <string_view>

namespace velmorant::shell::gtk {

namespace {

// Measured under Xvfb's software GL (bench/idle-wall.js): with compositing the interface's
// clock, ticker and slideshow cost two to three times the CPU they cost without. A composited
// child page kept a stale picture after resizes (see the header). VELMORANT_WEBVIEW_ACCELERATION
// "always" composites every view; the benchmark compares both with it.
void apply_acceleration_policy(WebKitSettings* settings) {
  const char* chosen = std::getenv("VELMORANT_WEBVIEW_ACCELERATION");
  std::string_view policy = chosen ? chosen : "";
  webkit_settings_set_hardware_acceleration_policy(settings, policy == "always"
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

WebKitSettings* new_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  apply_acceleration_policy(settings);
  return settings;
}

}  // namespace velmorant::shell::gtk
