// A mutex that marks itself poisoned when an exception leaves a section that holds it, so that
// later holders can tell that another task failed inside and the data may be half-changed.
#pragma once
#include <atomic>
#include <exception>
#include <mutex>

namespace velmorant {

inline constexpr const char* POISONED_LOCK = "poisoned lock: another task failed inside";

class PoisonMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonMutex& m) : m_(m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(PoisonMutex& m, std::try_to_lock_t) : m_(m), lock_(m.mutex_, std::try_to_lock), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) m_.poisoned_.store(true);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // True when an earlier holder left by an exception.
    bool poisoned() const { return m_.poisoned_.load(); }
    // False only for a try_lock() that found the mutex held.
    bool owns() const { return lock_.owns_lock(); }

   private:
    PoisonMutex& m_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }
  Guard try_lock() { return Guard(*this, std::try_to_lock); }
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace velmorant
