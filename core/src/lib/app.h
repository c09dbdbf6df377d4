// The application handle that commands receive: the window shell, the runtime and the shared
// state objects that setup creates.
#pragma once

#include "lib/runtime.h"
#include "shell/shell.h"

namespace velmorant {

struct App {
  shell::Shell& shell;
  Runtime& runtime;
};

}  // namespace velmorant
