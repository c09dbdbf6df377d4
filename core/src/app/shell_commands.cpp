/*
 * Carries out commands that act on the window shell or the desktop. A refusal is thrown as Error,
 * which the dispatcher turns into a rejection of the call.
 */
#include "app/shell_commands.h"

#include "config/config.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/process.h"
#include "startup_guard/startup_guard.h"

namespace velmorant::shell_commands {

void open_url(const std::string& url) {
  if (!text::starts_with(url, "http://") && !text::starts_with(url, "https://"))
    throw Error("only http(s) URLs are allowed");
  platform::open_with_default(url);
}

std::string app_version() { return APP_VERSION; }

void show_main_window(App& app) {
  if (!app.shell.has_window("main")) throw Error("main window not found");
  Json settings = config::load();
  bool fullscreen = false;
  // A missing key or a value that is not a boolean means no fullscreen: the string "true" counts
  // as false.
  if (settings.is_object()) {
    auto sys = settings.find("system");
    if (sys != settings.end() && sys->is_object()) {
      auto fs = sys->find("startFullscreen");
      fullscreen = fs != sys->end() && fs->is_boolean() && fs->get<bool>();
    }
  }
  app.shell.show_window("main");
  app.shell.focus_window("main");
  if (fullscreen) {
    try {
      app.shell.set_fullscreen("main", true);
    } catch (const Error& e) {
      log::warn(TARGET, std::string("could not start in fullscreen: ") + e.what());
    }
  }
  // Set last, so a throw while showing or focusing leaves the flag untouched, while a fullscreen
  // Error is only logged and the flag is still set.
  startup_guard::MAIN_SHOWN.exchange(true);
}

bool toggle_fullscreen(App& app, const std::string& window) {
  bool now = app.shell.is_fullscreen(window);
  app.shell.set_fullscreen(window, !now);
  // Asked again instead of returning !now, so the answer is the state the shell reports after the
  // request.
  return app.shell.is_fullscreen(window);
}

void flush_complete(App& app) {
  log::info(TARGET, "close: frontend flushed, exiting");
  // Ends the close handshake at once, ahead of the one-second watchdog that on_window_event
  // started.
  app.shell.exit(0);
}

}  // namespace velmorant::shell_commands
