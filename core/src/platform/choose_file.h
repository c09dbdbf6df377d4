// The native file panels of the notes and file widgets, opened from a worker thread.
#pragma once

#include <optional>
#include <string>

#include "shell/shell.h"

namespace velmorant::platform {

// Opens the panel on the main thread and waits for the user: the chosen path as text (invalid
// UTF-8 replaced), or nothing when cancelled. An accepted choice without a local path throws
// Error("the chosen file has no usable path: " + the dialog service's reason).
std::optional<std::string> choose_file(shell::Shell& shell, const std::string& window, const shell::FileDialog& dialog);

}  // namespace velmorant::platform
