/*
 * Checks that installing the startup guard starts a watchdog thread that can be recognised by name
 * in the process's thread list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "startup_guard/startup_guard.h"
#include "support/threads.h"

namespace velmorant {
namespace {

TEST(StartupGuard, WatchdogThreadCarriesItsName) {
  startup_guard::MAIN_SHOWN = true;  // the watchdog, once it wakes, ends quietly
  startup_guard::install("Velmorant Dashboard");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The name is cut to 15 characters, the longest Linux keeps for a thread.
  while (test::threads_named("startup-watchdo") == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::threads_named("startup-watchdo"), 1u) << ::testing::PrintToString(test::thread_names());
}

}  // namespace
}  // namespace velmorant
