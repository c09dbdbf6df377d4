// Whether a meter's thread is to go on, and the thread's sleep between its frames, which a stop
// cuts short: a stop waits for no frame to end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmorant::audio_meter {

class RunFlag {
 public:
  bool running() const { return running_.load(); }

  // Ends the run and wakes the thread from its sleep.
  void stop() {
    {
      std::lock_guard<std::mutex> g(lock_);
      running_.store(false);
    }
    woken_.notify_all();
  }

  // Sleeps until `until` or a stop; whether the run goes on.
  bool sleep_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> g(lock_);
    woken_.wait_until(g, until, [this] { return !running_.load(); });
    return running_.load();
  }

 private:
  std::atomic<bool> running_{true};
  std::mutex lock_;
  std::condition_variable woken_;
};

}  // namespace velmorant::audio_meter
