#include "platform/peer_share.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "lib/error.h"
#include "lib/url.h"

namespace velmorant::platform::peers {
namespace {

// A request waiting for a place; the place is handed to it directly, so that the line keeps its order.
struct Waiter {
  std::condition_variable wake;
  bool granted = false;
};

struct Line {
  size_t in_flight = 0;
  std::deque<Waiter*> waiting;
};

class Shares {
 public:
  bool take(const std::string& peer, Clock::time_point deadline) {
    std::unique_lock<std::mutex> g(lock_);
    Line& line = lines_[peer];
    if (line.in_flight < REQUESTS_PER_PEER && line.waiting.empty()) {
      ++line.in_flight;
      return true;
    }
    Waiter me;
    line.waiting.push_back(&me);
    me.wake.wait_until(g, deadline, [&] { return me.granted; });
    if (me.granted) return true;
    // A line with requests waiting has all its places taken, so it is still there.
    std::erase(line.waiting, &me);
    return false;
  }

  void give_back(const std::string& peer) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = lines_.find(peer);
    Line& line = it->second;
    if (line.waiting.empty()) {
      if (--line.in_flight == 0) lines_.erase(it);
      return;
    }
    Waiter* next = line.waiting.front();
    line.waiting.pop_front();
    next->granted = true;  // the place goes over as it is: in_flight stays
    next->wake.notify_one();
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::string, Line> lines_;
};

Shares& shares() {
  static Shares s;
  return s;
}

thread_local std::optional<Clock::time_point> first_request_since;

}  // namespace

std::string peer_of(std::string_view address) {
  try {
    return url::parse(address).host.value_or("");
  } catch (const Error&) {
    return "";
  }
}

Place::~Place() {
  if (peer_) shares().give_back(*peer_);
}

std::optional<Place> take(const std::string& peer, Clock::time_point deadline) {
  if (!shares().take(peer, deadline)) return std::nullopt;
  return Place(peer);
}

FirstRequestSince::FirstRequestSince(Clock::time_point since) { first_request_since = since; }
FirstRequestSince::~FirstRequestSince() { first_request_since.reset(); }

Clock::time_point request_start() {
  auto now = Clock::now();
  if (!first_request_since) return now;
  auto since = std::min(*first_request_since, now);
  first_request_since.reset();
  return since;
}

}  // namespace velmorant::platform::peers
