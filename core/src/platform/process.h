// Starting system tools as separate processes, without a shell.
#pragma once

#include <string>
#include <vector>

namespace velmorant::platform {

// Starts argv[0] (looked up on PATH) with the arguments and returns at once; the child is reaped
// in the background. Throws Error with the system's reason when it cannot be started.
void spawn_detached(const std::vector<std::string>& argv);

// Opens an address or a file with the desktop's default handler (xdg-open).
void open_with_default(const std::string& target);

}  // namespace velmorant::platform
