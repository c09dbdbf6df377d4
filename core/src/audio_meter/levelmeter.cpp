#include "audio_meter/levelmeter.h"

#include <pthread.h>

#include <future>
#include <mutex>
#include <system_error>

#include "audio_meter/capture.h"
#include "audio_meter/frame.h"
#include "audio_meter/handshake.h"
#include "audio_meter/meter_processor.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/audio_input.h"

namespace velmorant::audio_meter {
namespace {

namespace audio = platform::audio;
using Clock = std::chrono::steady_clock;
using Flag = std::shared_ptr<std::atomic<bool>>;
using Run = std::shared_ptr<RunFlag>;

constexpr const char* TARGET = "velmorant::audio_meter";
constexpr auto TICK = std::chrono::milliseconds(10);
constexpr auto FRAME = std::chrono::milliseconds(33);
// A frame is due at the first tick after FRAME. The samples wait in their buffer until then, so
// that the thread wakes once a frame (not every tick) and meters what a thread woken every tick
// would have metered by then.
constexpr auto FRAME_DUE = TICK * ((FRAME + TICK - std::chrono::milliseconds(1)) / TICK);
// How often a meter whose stream failed tries to open its device again.
constexpr auto RETRY = std::chrono::seconds(1);

void emit_frame(shell::Shell& shell, const std::string& event, Json payload) {
  shell.run_on_main([&shell, event, payload = std::move(payload)] {
    try {
      shell.emit(event, payload);
    } catch (const std::exception&) {
    }
  });
}

// Meters the capture until `running` goes false. A capture whose stream failed is opened again,
// apart, every RETRY until the device is back; it then takes the place of the failed one.
void meter_loop(shell::Shell& shell, const std::string& id, const std::optional<std::string>& device, Capture capture,
                RunFlag& running, std::atomic<bool>& reset) {
  MeterProcessor processor(capture.rate());
  const std::string event = EVENT_PREFIX + id;
  auto last_emit = Clock::now(), last_samples = last_emit;
  float prev = 0;
  FrameAccumulator frame;
  FrameFilter sent;
  std::vector<Pair> batch;
  std::shared_ptr<PendingOpen> reopening;
  auto last_try = last_emit - RETRY;
  if (!running.running()) return;
  for (;;) {
    if (!running.sleep_until(last_emit + FRAME_DUE)) return;
    if (reopening && reopening->done()) {
      if (auto back = reopening->take()) {
        if (back->rate() != capture.rate()) processor = MeterProcessor(back->rate());
        capture = std::move(*back);
        log::info(TARGET, "levelmeter " + id + ": the input is back");
      }
      reopening.reset();
    }
    if (reset.exchange(false)) processor.restart_integrated();
    capture.buffer().take(batch);
    auto now = Clock::now();
    if (!batch.empty()) {
      last_samples = now;
      for (const Pair& p : batch) processor.push_sample(p.l, p.r);
      frame.add(batch);
    }
    Readings readings;
    float quiet = std::chrono::duration<float>(now - last_samples).count();
    if (quiet >= 1.0f) {
      auto error = capture.error();
      readings.stalled = error ? *error : no_samples_text(quiet);
      if (error && !reopening && now - last_try >= RETRY) {
        reopening = PendingOpen::begin(device);
        last_try = now;
      }
    }
    last_emit = now;
    prev = smooth_correlation(prev, frame.correlation_target());
    readings.corr = prev;
    readings.integrated = processor.compute_integrated();
    readings.momentary = processor.compute_momentary_lufs();
    if (Json payload = frame_payload(frame, readings); sent.changed(payload)) emit_frame(shell, event, std::move(payload));
    frame.clear_sums();
  }
}

// The capture thread: opens the input, answers the handshake, then meters until stopped.
void worker_body(const std::shared_ptr<Handshake>& channel, const std::string& id,
                 const std::optional<std::string>& device, const Run& running, const Flag& reset, shell::Shell& shell) {
  Capture capture;
  try {
    capture = open_capture(device);
  } catch (const Error& e) {
    channel->send(e.what());
    return;
  }
  if (!channel->send(std::nullopt)) return;  // nobody waits: the capture closes
  meter_loop(shell, id, device, std::move(capture), *running, *reset);
}

// The list as the audio layer gives it now; [] when it cannot.
Json list_devices_now() {
  Json list = Json::array();
  try {
    audio::AudioHost host;
    auto def = host.default_input();
    for (const auto& d : host.devices())
      if (d.readable && d.input_channels > 0) list.push_back(Json{{"name", d.name}, {"default", def && def->name == d.name}});
  } catch (const Error&) {
    return Json::array();
  }
  return list;
}

}  // namespace

StreamWorker::~StreamWorker() {
  running_->stop();
  if (thread_.joinable()) {
    try {
      thread_.join();
    } catch (const std::exception&) {
    }
  }
}

uint64_t LevelmeterState::claim_epoch(const std::string& id) {
  auto g = lock_.lock();
  return ++registry_.epochs[id];
}

std::unique_ptr<StreamWorker> LevelmeterState::take(const std::string& id) {
  auto g = lock_.lock();
  auto it = registry_.workers.find(id);
  if (it == registry_.workers.end()) return nullptr;
  auto worker = std::move(it->second);
  registry_.workers.erase(it);
  return worker;
}

bool LevelmeterState::abandoned_open_ended(const std::string& id, Clock::time_point until) {
  std::shared_ptr<Handshake> open;
  {
    auto g = lock_.lock();
    auto it = registry_.abandoned.find(id);
    if (it == registry_.abandoned.end()) return true;
    open = it->second;
  }
  if (!open->wait_closed(until)) return false;
  auto g = lock_.lock();
  auto it = registry_.abandoned.find(id);
  if (it != registry_.abandoned.end() && it->second == open) registry_.abandoned.erase(it);
  return true;
}

void LevelmeterState::start(const std::string& id, const std::optional<std::string>& device, shell::Shell& shell) {
  const auto until = Clock::now() + START_LIMIT;
  const std::string not_opened = "the audio input did not open within " + std::to_string(START_LIMIT.count()) + " s";
  uint64_t epoch = claim_epoch(id);
  take(id).reset();
  if (!abandoned_open_ended(id, until)) throw Error(not_opened);
  auto channel = std::make_shared<Handshake>();
  auto running = std::make_shared<RunFlag>();
  auto reset = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    thread = std::thread([=, &shell] {
      pthread_setname_np(pthread_self(), "levelmeter");
      HandshakeSender sender{channel};
      std::string failure;
      try {
        worker_body(channel, id, device, running, reset, shell);
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown failure";
      }
      if (failure.empty()) return;
      // Before the handshake the start rejects with it; after, the meter ends and says why.
      try {
        log::warn(TARGET, "levelmeter " + id + ": the meter failed: " + failure);
        channel->send("the levelmeter thread failed: " + failure);
      } catch (...) {
        // Even the report failed: the channel closes unanswered, and a waiting start rejects.
      }
    });
  } catch (const std::system_error& e) {
    throw Error("Failed to start the levelmeter thread: " + text::os_error(e.code().value()));
  }
  std::string error;
  switch (channel->wait(until, error)) {
    case Handshake::Outcome::Closed:
      thread.join();
      throw Error("the levelmeter thread stopped before the input opened");
    case Handshake::Outcome::Failed:
      thread.join();
      throw Error(error);
    case Handshake::Outcome::TimedOut:
      // The open hangs (an audio server that does not answer): leave the thread to end by
      // itself once it returns, rather than hold this worker of the pool.
      running->stop();
      thread.detach();
      {
        auto g = lock_.lock();
        registry_.abandoned[id] = channel;
      }
      log::warn(TARGET, "levelmeter " + id + ": the audio input did not open in time, abandoning it");
      throw Error(not_opened);
    case Handshake::Outcome::Success:
      break;
  }
  auto worker = std::make_unique<StreamWorker>(running, reset, std::move(thread));
  std::unique_ptr<StreamWorker> displaced;
  bool current;
  {
    auto g = lock_.lock();
    current = registry_.epochs[id] == epoch;
    if (current) {
      displaced = std::move(registry_.workers[id]);
      registry_.workers[id] = std::move(worker);
    }
  }
  if (!current)
    log::info(TARGET, "levelmeter " + id + ": start superseded while the device was opening, discarding this worker");
  // `worker` (when superseded) and `displaced` are dropped here, outside the lock.
}

void LevelmeterState::stop(const std::string& id) {
  claim_epoch(id);
  take(id).reset();
}

void LevelmeterState::reset_integrated(const std::string& id) {
  auto g = lock_.lock();
  auto it = registry_.workers.find(id);
  if (it != registry_.workers.end() && it->second) it->second->request_reset();
}

bool LevelmeterState::has_worker(const std::string& id) {
  auto g = lock_.lock();
  auto it = registry_.workers.find(id);
  return it != registry_.workers.end() && it->second;
}

Json list_input_devices() {
  // One listing at a time, shared by every caller that comes while it runs: an audio server
  // that does not answer holds it, and then each caller gives up on it after LIST_LIMIT.
  static std::mutex lock;
  static std::shared_future<Json> current;
  std::shared_future<Json> listing;
  {
    std::lock_guard<std::mutex> g(lock);
    if (!current.valid() || current.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      std::packaged_task<Json()> task(list_devices_now);
      current = task.get_future().share();
      try {
        std::thread lister([task = std::move(task)]() mutable { task(); });
        name_and_detach(lister, "audio devices");
      } catch (const std::system_error&) {
        current = {};
        return list_devices_now();
      }
    }
    listing = current;
  }
  if (listing.wait_for(LIST_LIMIT) != std::future_status::ready) {
    log::warn(TARGET, "the audio inputs could not be listed within " + std::to_string(LIST_LIMIT.count()) + " s");
    return Json::array();
  }
  return listing.get();
}

}  // namespace velmorant::audio_meter
