// The asynchronous runtime of the core: a fixed pool of worker threads for async commands and a
// growing pool for blocking work whose idle threads are retired. Jobs are plain functions; a job
// must not let exceptions escape (the dispatcher wraps every job it starts). Jobs given a key (the
// peer they talk to) hold at most a few threads per key; the rest of that key's jobs wait in line
// without a thread, so that a stalled peer leaves the pool to everyone else.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmorant {

class ThreadPool {
 public:
  // min_threads start at once and stay; up to max_threads are started while every thread is busy,
  // and each of those ends after it has waited keep_alive without a job.
  // Jobs of one key run on at most per_key threads at once, in the order they came.
  ThreadPool(std::string name, size_t min_threads, size_t max_threads,
             std::chrono::milliseconds keep_alive = std::chrono::seconds(10), size_t per_key = SIZE_MAX);
  ~ThreadPool();  // finishes queued jobs, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // An empty key: the job is bound by the pool's size alone.
  void submit(std::function<void()> job, const std::string& key = "");
  size_t thread_count();

 private:
  struct KeyLine {
    size_t running = 0;
    std::deque<std::function<void()>> waiting;
  };
  void enqueue(std::function<void()> job);
  void run_keyed(const std::string& key, std::function<void()> job);
  void start_thread();
  void join_retired();
  void loop();

  std::string name_;
  size_t min_threads_;
  size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  size_t per_key_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::vector<std::thread> retired_;  // ended or ending; joined by the next retirement or start, or the destructor
  std::unordered_map<std::string, KeyLine> keys_;  // the keys with a job running
  size_t idle_ = 0;
  bool stopping_ = false;
};

// A wall shows at most 32 widgets: 16 calls at once to one peer are more than a wall sends a peer
// that answers, and the blocking pool holds 32 stalled peers before a call to another one waits.
// A peer is a host, as for the requests' own share (platform/peer_share.h).
inline constexpr size_t BLOCKING_THREADS = 512;
inline constexpr size_t BLOCKING_PER_PEER = 16;

struct Runtime {
  Runtime();
  ThreadPool workers;
  ThreadPool blocking;
};

}  // namespace velmorant
