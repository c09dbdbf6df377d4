// The level meters of the wall: one capture worker (a thread named "levelmeter") per widget,
// kept in a registry keyed by the widget identifier, and the list of audio inputs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_meter/run_flag.h"
#include "lib/json.h"
#include "lib/poison_lock.h"
#include "shell/shell.h"

namespace velmorant::audio_meter {

inline constexpr const char* EVENT_PREFIX = "levelmeter:levels:";
// How long a start waits for the device to open, and the device list for the audio layer to
// answer, before they give up on it.
inline constexpr std::chrono::seconds START_LIMIT{5};
inline constexpr std::chrono::seconds LIST_LIMIT{5};

// One running capture thread. Dropping it stops and joins the thread, which wakes at once and
// ends within its frame: the thread never waits for the audio server (its stream closes apart).
class StreamWorker {
 public:
  StreamWorker(std::shared_ptr<RunFlag> running, std::shared_ptr<std::atomic<bool>> reset, std::thread thread)
      : running_(std::move(running)), reset_(std::move(reset)), thread_(std::move(thread)) {}
  ~StreamWorker();
  StreamWorker(const StreamWorker&) = delete;
  StreamWorker& operator=(const StreamWorker&) = delete;

  void request_reset() { reset_->exchange(true); }

 private:
  std::shared_ptr<RunFlag> running_;
  std::shared_ptr<std::atomic<bool>> reset_;
  std::thread thread_;
};

class Handshake;

struct Registry {
  std::map<std::string, std::unique_ptr<StreamWorker>> workers;
  std::map<std::string, uint64_t> epochs;  // never shrinks
  // The open that a start gave up on while it waited for the audio server. A later start for the
  // identifier waits for it to end rather than leave one more thread waiting beside it.
  std::map<std::string, std::shared_ptr<Handshake>> abandoned;
};

class LevelmeterState {
 public:
  static std::shared_ptr<LevelmeterState> create() { return std::make_shared<LevelmeterState>(); }

  uint64_t claim_epoch(const std::string& id);
  // Opens the input and registers its worker; throws Error with the reason. Returns normally
  // also when a later start or a stop for the identifier overtook this one.
  void start(const std::string& id, const std::optional<std::string>& device, shell::Shell& shell);
  void stop(const std::string& id);
  void reset_integrated(const std::string& id);

  // For tests: whether a worker is registered for the identifier.
  bool has_worker(const std::string& id);

 private:
  std::unique_ptr<StreamWorker> take(const std::string& id);
  // Whether the identifier's abandoned open, if any, has ended by `until`.
  bool abandoned_open_ended(const std::string& id, std::chrono::steady_clock::time_point until);

  PoisonMutex lock_;  // a poisoned registry goes on with what it holds
  Registry registry_;
};

// The audio inputs in the system's order: [{name, default}]; [] when they cannot be listed, or
// not within LIST_LIMIT.
Json list_input_devices();

}  // namespace velmorant::audio_meter
