// The command table: every command the interface may call, with its kind and its argument reading.
#include "config/config.h"
#include "lib/dispatcher.h"
#include "lib/shell_commands.h"

namespace velmorant {

// The table is built on the first call, which the language makes safe between threads, and later
// calls return the same object, so a reference to it stays good until static objects are destroyed
// at exit. Each lambda takes what it needs from App and Args, calls the function that does the
// work and hands back Json, null where there is nothing to tell. An exception thrown there passes
// on to the caller.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = {
      // Application shell
      {"open_url", Kind::Sync,
       [](App&, const Args& a) { shell_commands::open_url(a.text("url")); return Json(nullptr); }},
      {"app_version", Kind::Sync, [](App&, const Args&) { return Json(shell_commands::app_version()); }},
      {"show_main_window", Kind::Sync,
       [](App& app, const Args&) { shell_commands::show_main_window(app); return Json(nullptr); }},
      {"toggle_fullscreen", Kind::Sync,
       [](App& app, const Args& a) { return Json(shell_commands::toggle_fullscreen(app, a.window())); }},
      {"flush_complete", Kind::Sync,
       [](App& app, const Args&) { shell_commands::flush_complete(app); return Json(nullptr); }},

      // Settings
      {"load_settings", Kind::Sync, [](App&, const Args&) { return config::load(); }},
      {"save_settings", Kind::Sync,
       [](App&, const Args& a) { config::save_settings(a.value("settings")); return Json(nullptr); }},
      {"get_dashboard_config", Kind::Sync,
       [](App&, const Args&) { return Json{{"htmlReloadMinutes", config::load_html_reload_minutes()}}; }},
  };
  return table;
}

}  // namespace velmorant
