// The startup watchdog: ends the process with code 5 when the main window was not shown within
// 45 seconds of start.
#pragma once

#include <atomic>
#include <string>

namespace velmorant::startup_guard {

inline constexpr int TIMEOUT_SECONDS = 45;
// The watchdog thread's name: "startup-watchdog" cut to the 15 characters that Linux keeps for a
// thread name (a longer name is refused, and the thread would go unnamed).
inline constexpr const char* THREAD_NAME = "startup-watchdo";

// Set (only) by show_main_window once the main window was shown and focused.
extern std::atomic<bool> MAIN_SHOWN;

// The two paragraphs written to standard error when the watchdog fires.
std::string message(const std::string& product_name, int seconds);

// Starts the detached startup-watchdog thread and returns at once; a thread that cannot be
// started leaves the program without the guard.
void install(const std::string& product_name);

// The thread body: sleep, then exit(5) unless MAIN_SHOWN.
void watchdog(std::string product_name, int seconds);

}  // namespace velmorant::startup_guard
