// The asynchronous runtime of the core: a fixed pool of worker threads for async commands and a
// growing pool for blocking work whose idle threads are retired. Jobs are plain functions; a job
// must not let exceptions escape (the dispatcher wraps every job it starts).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmorant {

class ThreadPool {
 public:
  // min_threads start at once and stay; up to max_threads are started while every thread is busy,
  // and each of those ends after it has waited keep_alive without a job.
  ThreadPool(std::string name, size_t min_threads, size_t max_threads,
             std::chrono::milliseconds keep_alive = std::chrono::seconds(10));
  ~ThreadPool();  // finishes queued jobs, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> job);
  size_t thread_count();

 private:
  void start_thread();
  void join_retired();
  void loop();

  std::string name_;
  size_t min_threads_;
  size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::vector<std::thread> retired_;  // ended or ending; joined by the next retirement or start, or the destructor
  size_t idle_ = 0;
  bool stopping_ = false;
};

struct Runtime {
  Runtime();
  ThreadPool workers;
  ThreadPool blocking;
};

}  // namespace velmorant
