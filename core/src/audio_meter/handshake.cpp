/*
 * Carries one result from a capture thread to the start waiting on it, with the state guarded by
 * one mutex and changes announced through one condition variable.
 */
#include "audio_meter/handshake.h"

namespace velmorant::audio_meter {

bool Handshake::send(std::optional<std::string> error) {
  std::lock_guard<std::mutex> g(lock_);
  // The first message stands: a second send returns false and leaves it untouched.
  if (abandoned_ || message_) return false;
  message_ = std::move(error);
  changed_.notify_all();
  return true;
}

void Handshake::close() {
  std::lock_guard<std::mutex> g(lock_);
  closed_ = true;
  changed_.notify_all();
}

Handshake::Outcome Handshake::wait(std::chrono::steady_clock::time_point until, std::string& error) {
  std::unique_lock<std::mutex> g(lock_);
  bool ready = changed_.wait_until(g, until, [this] { return message_.has_value() || closed_; });
  // Checked before closure, because a thread that sent and then ended leaves both set.
  if (message_) {
    if (!*message_) return Outcome::Success;
    error = **message_;
    return Outcome::Failed;
  }
  if (ready) return Outcome::Closed;
  abandoned_ = true;
  return Outcome::TimedOut;
}

bool Handshake::wait_closed(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_until(g, until, [this] { return closed_; });
}

}  // namespace velmorant::audio_meter
