// The shell's own commands: open_url, app_version, show_main_window, toggle_fullscreen and
// flush_complete.
#pragma once

#include <string>

#include "app/app.h"
#include "lib/json.h"
#include "update/version.h"

namespace velmorant::shell_commands {

inline constexpr const char* TARGET = "velmorant_dashboard_lib";
// The same version that the update check compares with the version file's.
inline constexpr const char* APP_VERSION = update::CURRENT_VERSION;

void open_url(const std::string& url);
std::string app_version();
void show_main_window(App& app);
bool toggle_fullscreen(App& app, const std::string& window);
void flush_complete(App& app);

}  // namespace velmorant::shell_commands
