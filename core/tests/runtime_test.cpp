#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/runtime.h"
#include "support/threads.h"

namespace velmorant {
namespace {
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(ThreadPool, ThreadsStartedForABurstOfSlowJobsAreRetiredWhenIdle) {
  struct Case {
    const char* name;
    size_t min_threads;
  } cases[] = {{"burst-a", 0}, {"burst-b", 3}};
  for (const auto& c : cases) {
    ThreadPool pool(c.name, c.min_threads, 64, 300ms);
    for (int round = 0; round < 2; ++round) {  // the pool grows again after it shrank
      std::atomic<int> done{0};
      for (int i = 0; i < 40; ++i) pool.submit([&] {
          std::this_thread::sleep_for(150ms);
          ++done;
        });
      EXPECT_TRUE(eventually([&] { return test::threads_named(c.name) >= 20; })) << c.name;
      EXPECT_TRUE(eventually([&] { return done == 40; })) << c.name;
      EXPECT_TRUE(eventually([&] { return test::threads_named(c.name) == c.min_threads; }))
          << c.name << ": " << test::threads_named(c.name) << " threads left";
      EXPECT_EQ(pool.thread_count(), c.min_threads) << c.name;
    }
  }
}

TEST(ThreadPool, QueuedJobsRunBeforeThePoolEnds) {
  std::atomic<int> done{0};
  {
    ThreadPool pool("drain", 0, 2, 50ms);
    for (int i = 0; i < 10; ++i) pool.submit([&] {
        std::this_thread::sleep_for(20ms);
        ++done;
      });
  }
  EXPECT_EQ(done, 10);
  EXPECT_EQ(test::threads_named("drain"), 0u);
}

}  // namespace
}  // namespace velmorant
