// The View menu's exit-fullscreen item, the menu-event and window-event handlers and the close
// handshake with the interface.
#pragma once

#include <atomic>
#include <string>

#include "app/app.h"

namespace velmorant::window_events {

inline constexpr const char* TARGET = "velmorant_dashboard_lib";
inline constexpr const char* FS_EXIT = "fs_exit";

// Set by the first close request; reset only when the close is called off (close_dialog).
extern std::atomic<bool> CLOSING;

// The exit-fullscreen item, once installed.
struct FullscreenMenu {
  std::string item_id;
};

// Appends the item to the default menu bar's "View" submenu (or a new one) and installs the bar.
FullscreenMenu install_fullscreen_menu(App& app);

void on_menu(App& app, const std::string& item_id);

// Resized: the item follows the fullscreen state. CloseRequested: the close handshake.
shell::CloseDecision on_window_event(App& app, const FullscreenMenu* menu, const std::string& window,
                                     shell::WindowEvent event);

// The interface's dialog about settings or notes it could not save, during a close it holds back:
// while it is open (`open` true) the close watchdog does not end the process; the user then closes
// anyway (flush_complete) or keeps the window open (`open` false), which calls the close off, so
// that the next close request starts the handshake again. A page just loaded says `open` false
// too: a dialog its predecessor showed is gone. Outside a close it does nothing. Main thread.
void close_dialog(bool open);

}  // namespace velmorant::window_events
