// The program on a window shell: the shared state objects that setup creates and the handlers
// the shell calls.
#pragma once

#include <memory>

#include "app/app.h"
#include "app/window_events.h"
#include "shell/shell.h"

namespace velmorant {

// What setup creates, shared by the commands for the life of the process.
struct Program {
  explicit Program(shell::Shell& s) : app{s, runtime} {}
  Runtime runtime;
  App app;
  std::optional<window_events::FullscreenMenu> fullscreen_menu;

  // Creates the shared state objects and the menu item.
  void setup();
  // The handlers the shell calls on the main thread.
  shell::Handlers handlers();
};

}  // namespace velmorant
