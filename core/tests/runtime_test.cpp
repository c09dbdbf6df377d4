/*
 * Exercises the thread pool with short sleeping jobs and watches it from outside, by counting the
 * process's threads that bear the pool's name. The tests cover growth under a burst and shrinking
 * when idle, the share of threads one key may hold, and the draining of the queue on destruction.
 * Thread counts change a little after the jobs do, so most checks poll through one helper.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/runtime.h"
#include "support/threads.h"

namespace velmorant {
namespace {
using namespace std::chrono_literals;

// Polls every 20 ms until the predicate holds; false means the limit passed first.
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
      // Forty jobs of 150 ms arrive at once with room for 64 threads, so 20 at the same time is a
      // modest bar that a loaded machine can still reach.
      EXPECT_TRUE(eventually([&] { return test::threads_named(c.name) >= 20; })) << c.name;
      EXPECT_TRUE(eventually([&] { return done == 40; })) << c.name;
      EXPECT_TRUE(eventually([&] { return test::threads_named(c.name) == c.min_threads; }))
          << c.name << ": " << test::threads_named(c.name) << " threads left";
      EXPECT_EQ(pool.thread_count(), c.min_threads) << c.name;
    }
  }
}

// Jobs of one key hold no more than their share of threads, however many wait; jobs of other keys
// and jobs without one take the threads left.
TEST(ThreadPool, JobsOfOneKeyHoldTheirShareOfThreads) {
  std::mutex lock;
  std::condition_variable wake;
  bool open = false;
  std::atomic<int> running{0}, most{0}, held_done{0}, others_done{0};
  {
    ThreadPool pool("keyed", 0, 8, 300ms, 2);
    for (int i = 0; i < 12; ++i)
      pool.submit([&] {
        int now = ++running;
        // Raises the recorded maximum to now. A failed exchange reloads m, so the loop ends once
        // this job has stored its count or another has stored one at least as high.
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
        std::unique_lock<std::mutex> g(lock);
        wake.wait(g, [&] { return open; });
        --running;
        ++held_done;
      }, "stalled");
    EXPECT_TRUE(eventually([&] { return running == 2; }));
    pool.submit([&] { ++others_done; }, "other");
    pool.submit([&] { ++others_done; });
    EXPECT_TRUE(eventually([&] { return others_done == 2; }));
    EXPECT_EQ(held_done, 0);
    {
      // The flag changes under the mutex, so a job between testing it and going to sleep cannot
      // miss the wake-up. Jobs that start later find it set and do not wait.
      std::lock_guard<std::mutex> g(lock);
      open = true;
    }
    wake.notify_all();
    EXPECT_TRUE(eventually([&] { return held_done == 12; }));
  }
  EXPECT_EQ(most, 2);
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
  // No polling here: the destructor itself must have run the ten jobs and ended its threads.
  EXPECT_EQ(done, 10);
  EXPECT_EQ(test::threads_named("drain"), 0u);
}

}  // namespace
}  // namespace velmorant
