#include "app/runtime.h"

#include <pthread.h>

#include <algorithm>

#include "platform/allocator.h"

namespace velmorant {

ThreadPool::ThreadPool(std::string name, size_t min_threads, size_t max_threads,
                       std::chrono::milliseconds keep_alive, size_t per_key)
    : name_(std::move(name)),
      min_threads_(min_threads),
      max_threads_(std::max(min_threads, max_threads)),
      keep_alive_(keep_alive),
      per_key_(std::max<size_t>(1, per_key)) {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < min_threads; ++i) start_thread();
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // No thread is started or retired once stopping: the two lists are final.
  for (auto& t : threads_) t.join();
  for (auto& t : retired_) t.join();
}

void ThreadPool::start_thread() {
  join_retired();
  threads_.emplace_back([this] {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    loop();
  });
}

// Under the lock. A retired thread has left loop() and needs the lock no more, so this waits
// only for it to finish returning.
void ThreadPool::join_retired() {
  for (auto& t : retired_) t.join();
  retired_.clear();
}

size_t ThreadPool::thread_count() {
  std::lock_guard<std::mutex> g(lock_);
  return threads_.size();
}

void ThreadPool::submit(std::function<void()> job, const std::string& key) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (key.empty()) {
      enqueue(std::move(job));
    } else {
      KeyLine& line = keys_[key];
      if (line.running == per_key_) {
        line.waiting.push_back(std::move(job));
        return;
      }
      ++line.running;
      enqueue([this, key, job = std::move(job)]() mutable { run_keyed(key, std::move(job)); });
    }
  }
  wake_.notify_one();
}

// Under the lock.
void ThreadPool::enqueue(std::function<void()> job) {
  queue_.push_back(std::move(job));
  if (idle_ < queue_.size() && threads_.size() < max_threads_) start_thread();
}

// A thread given a key's job runs the jobs waiting for that key after it, one by one.
void ThreadPool::run_keyed(const std::string& key, std::function<void()> job) {
  for (;;) {
    job();
    job = nullptr;  // what it held goes before the lock is taken
    std::lock_guard<std::mutex> g(lock_);
    auto line = keys_.find(key);
    if (line->second.waiting.empty()) {
      if (--line->second.running == 0) keys_.erase(line);
      return;
    }
    job = std::move(line->second.waiting.front());
    line->second.waiting.pop_front();
  }
}

void ThreadPool::loop() {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    ++idle_;
    bool woken = wake_.wait_for(g, keep_alive_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (!woken && threads_.size() > min_threads_) {
      // Idle for keep_alive: this thread retires. The threads retired before it are joined now,
      // so that their stacks go at once; the last one of a burst hands back what the burst's
      // threads left free in the allocator.
      join_retired();
      auto self = std::find_if(threads_.begin(), threads_.end(),
                               [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
      retired_.push_back(std::move(*self));
      threads_.erase(self);
      bool last = threads_.size() == min_threads_;
      g.unlock();
      if (last) platform::release_free_memory();
      return;
    }
    if (queue_.empty()) {
      if (stopping_) return;  // stopping and drained
      continue;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    g.unlock();
    job();
    g.lock();
  }
}

Runtime::Runtime()
    : workers("worker", std::max(4u, std::thread::hardware_concurrency()),
              std::max(4u, std::thread::hardware_concurrency())),
      blocking("blocking", 0, BLOCKING_THREADS, std::chrono::seconds(10), BLOCKING_PER_PEER) {}

}  // namespace velmorant
