#include "shell/gtk/view_settings.h"

#include <cstdlib>
#include <string_view>

#include "shell/gtk/page_memory.h"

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

WebKitWebContext* new_child_context(WebKitWebsiteDataManager* data, unsigned ceiling_mib) {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, ceiling_mib);
  webkit_memory_pressure_settings_set_kill_threshold(memory, PAGE_MEMORY_KILL_THRESHOLD);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);  // the context keeps a copy
  return context;
}

}  // namespace velmorant::shell::gtk
