// Each peer's share of the requests in flight: at most REQUESTS_PER_PEER exchanges with one peer
// at a time, whichever call makes them (a redirect hop, a feed found on a page, a news feed);
// the others wait in line, first come first served, each no longer than its own time-out.
//
// A peer is a host: the ports of one host are one peer. Ports cost the owner of a host nothing,
// and they share its one link and its load; counted apart, one slow host on forty ports would
// hold forty shares.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmorant::platform::peers {

using Clock = std::chrono::steady_clock;

inline constexpr size_t REQUESTS_PER_PEER = 16;

// The peer an address talks to: its host as the core's URL rule writes it (lower case, IPv6 in
// brackets), without scheme or port; empty when the address names no host.
std::string peer_of(std::string_view address);

class Place;

// Waits for a place among the peer's requests in flight until the deadline; none when it came first.
std::optional<Place> take(const std::string& peer, Clock::time_point deadline);

// A place among one peer's requests in flight, given back when it goes.
class Place {
 public:
  ~Place();
  Place(Place&& other) noexcept : peer_(std::move(other.peer_)) { other.peer_.reset(); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  Place& operator=(Place&&) = delete;

 private:
  friend std::optional<Place> take(const std::string& peer, Clock::time_point deadline);
  explicit Place(std::string peer) : peer_(std::move(peer)) {}
  std::optional<std::string> peer_;
};

// Where the next request on this thread starts counting its time-out, for as long as this lives:
// a blocking call's time in line is part of its first request's time-out. Taken by that request.
class FirstRequestSince {
 public:
  explicit FirstRequestSince(Clock::time_point since);
  ~FirstRequestSince();
  FirstRequestSince(const FirstRequestSince&) = delete;
  FirstRequestSince& operator=(const FirstRequestSince&) = delete;
};

// When a request asked for now starts counting its time-out: the time set above the first time,
// now after that.
Clock::time_point request_start();

}  // namespace velmorant::platform::peers
