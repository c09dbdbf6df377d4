// The library entry: start-up in order, then the event loop on the main thread.
#pragma once

namespace velmorant {

// Builds the configuration on its own 8 MiB thread (exit 101 on failure), arms the startup
// watchdog and runs the GTK shell; ends the process with the shell's exit code.
[[noreturn]] void run();

}  // namespace velmorant
