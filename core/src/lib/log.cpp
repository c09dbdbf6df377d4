/*
 * Hands each line to one process-wide sink, which a mutex guards against concurrent replacement.
 */
#include "lib/log.h"

#include <mutex>

namespace velmorant::log {
namespace {
std::mutex sink_lock;
Sink current_sink;
}  // namespace

void set_sink(Sink sink) {
  std::lock_guard<std::mutex> g(sink_lock);
  current_sink = std::move(sink);
}

void write(Level level, const std::string& target, const std::string& message) {
  Sink sink;
  {
    std::lock_guard<std::mutex> g(sink_lock);
    // The copy lets the sink run unlocked, so a sink may itself call write or set_sink without
    // deadlock.
    sink = current_sink;
  }
  if (sink) sink(level, target, message);
}

}  // namespace velmorant::log
