#include "app/window_events.h"

#include <chrono>
#include <thread>

#include "lib/log.h"

namespace velmorant::window_events {

std::atomic<bool> CLOSING{false};

namespace {

// The close handshake under way, counted from 1, and whether the interface's dialog holds it for
// the user's answer. Touched on the main thread only.
uint64_t handshake = 0;
bool held = false;

}  // namespace

FullscreenMenu install_fullscreen_menu(App& app) {
  shell::MenuItem item{FS_EXIT, "Exit Fullscreen", "Escape", false};
  shell::MenuBar bar = app.shell.default_menu_bar();
  bool placed = false;
  for (auto& sub : bar.submenus) {
    if (sub.text == "View") {
      sub.items.push_back(item);
      placed = true;
      break;
    }
  }
  if (!placed) bar.submenus.push_back(shell::Submenu{"View", {item}, true});
  app.shell.set_menu_bar(bar);
  return FullscreenMenu{FS_EXIT};
}

void on_menu(App& app, const std::string& item_id) {
  if (item_id != FS_EXIT) return;
  try {
    app.shell.emit("menu://key", Json("Escape"));
  } catch (const std::exception&) {
  }
}

shell::CloseDecision on_window_event(App& app, const FullscreenMenu* menu, const std::string& window,
                                     shell::WindowEvent event) {
  switch (event) {
    case shell::WindowEvent::Resized: {
      if (!menu) return shell::CloseDecision::Allow;
      bool fullscreen = false;
      try {
        fullscreen = app.shell.is_fullscreen(window);
      } catch (const std::exception&) {
      }
      try {
        app.shell.set_menu_item_enabled(menu->item_id, fullscreen);
      } catch (const std::exception&) {
      }
      return shell::CloseDecision::Allow;
    }
    case shell::WindowEvent::CloseRequested: {
      if (CLOSING.exchange(true)) return shell::CloseDecision::Allow;
      const uint64_t mine = ++handshake;
      held = false;
      try {
        app.shell.emit("app://flush", Json(nullptr));
      } catch (const std::exception&) {
      }
      // A failure to start the close watchdog is fatal (std::system_error escapes).
      shell::Shell* sh = &app.shell;
      std::thread([sh, mine] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sh->run_on_main([sh, mine] {
          // A close called off since, or one waiting for the user's answer, is left alone.
          if (mine != handshake || held) return;
          log::warn(TARGET, "close: frontend did not confirm the flush, exiting anyway");
          sh->exit(0);
        });
      }).detach();
      return shell::CloseDecision::HoldBack;
    }
  }
  return shell::CloseDecision::Allow;
}

void close_dialog(bool open) {
  if (!CLOSING.load()) return;
  if (open) {
    held = true;
    log::info(TARGET, "close: waiting for the user's answer about settings or notes not saved");
    return;
  }
  held = false;
  ++handshake;
  CLOSING.store(false);
  log::info(TARGET, "close: called off, the window stays open");
}

}  // namespace velmorant::window_events
