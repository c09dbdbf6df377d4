// Starting system tools as separate processes, without a shell.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velmorant::platform {

// Starts argv[0] (looked up on PATH) with the arguments and returns at once; the child is reaped
// in the background. Throws Error with the system's reason when it cannot be started.
void spawn_detached(const std::vector<std::string>& argv);

// Opens an address or a file with the desktop's default handler (xdg-open), its output going to
// /dev/null. With a wait, the opener's exit status is awaited that long: one that ends with
// another status than 0 within it (3: nothing can open the file) throws Error; one still running
// then is taken as having handed the file over.
void open_with_default(const std::string& target, std::chrono::milliseconds wait = std::chrono::milliseconds(0));

}  // namespace velmorant::platform
