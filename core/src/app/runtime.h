// The asynchronous runtime of the core: a fixed pool of worker threads for async commands and a
// growing pool for blocking work. Jobs are plain functions; a job must not let exceptions escape
// (the dispatcher wraps every job it starts).
#pragma once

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
  // min_threads start at once; up to max_threads are started while every thread is busy.
  ThreadPool(std::string name, size_t min_threads, size_t max_threads);
  ~ThreadPool();  // finishes queued jobs, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> job);

 private:
  void start_thread();
  void loop();

  std::string name_;
  size_t max_threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

struct Runtime {
  Runtime();
  ThreadPool workers;
  ThreadPool blocking;
};

}  // namespace velmorant
