/*
 * Ends a process whose main window has not appeared in time. install() starts a detached thread
 * that sleeps once and then reads MAIN_SHOWN a single time, so the flag must be set before that
 * sleep ends.
 */
#include "startup_guard/startup_guard.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velmorant::startup_guard {

std::atomic<bool> MAIN_SHOWN{false};

std::string message(const std::string& product_name, int seconds) {
  return product_name + " could not bring up its window within " + std::to_string(seconds) +
         " seconds and will close.\n\nPlease start it again. If this keeps happening, check that the "
         "WebKitGTK system web view is installed and working.";
}

void watchdog(std::string product_name, int seconds) {
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  if (MAIN_SHOWN.load()) return;
  std::string text = message(product_name, seconds) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors, which could block or race with threads
  // that are still running.
  std::_Exit(5);
}

void install(const std::string& product_name) {
  try {
    std::thread t([name = product_name] {
      pthread_setname_np(pthread_self(), THREAD_NAME);
      watchdog(name, TIMEOUT_SECONDS);
    });
    t.detach();
  } catch (const std::system_error&) {
    // Without the thread the program runs unguarded.
  }
}

}  // namespace velmorant::startup_guard
