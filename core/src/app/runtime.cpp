#include "app/runtime.h"

#include <pthread.h>

#include <algorithm>

namespace velmorant {

ThreadPool::ThreadPool(std::string name, size_t min_threads, size_t max_threads)
    : name_(std::move(name)), max_threads_(std::max(min_threads, max_threads)) {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < min_threads; ++i) start_thread();
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::start_thread() {
  threads_.emplace_back([this] {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    loop();
  });
}

void ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < max_threads_) start_thread();
  }
  wake_.notify_one();
}

void ThreadPool::loop() {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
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
      blocking("blocking", 0, 512) {}

}  // namespace velmorant
