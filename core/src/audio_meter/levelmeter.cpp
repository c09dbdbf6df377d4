#include "audio_meter/levelmeter.h"

#include <pthread.h>

#include <system_error>

#include "audio_meter/frame.h"
#include "audio_meter/handshake.h"
#include "audio_meter/meter_processor.h"
#include "audio_meter/samples.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/audio_input.h"

namespace velmorant::audio_meter {
namespace {

namespace audio = platform::audio;
using Clock = std::chrono::steady_clock;
using Flag = std::shared_ptr<std::atomic<bool>>;

constexpr const char* TARGET = "velmorant::audio_meter";
constexpr auto TICK = std::chrono::milliseconds(10);
constexpr auto FRAME = std::chrono::milliseconds(33);
// The sample buffer holds about this many seconds of pairs.
constexpr size_t BUFFER_SECONDS = 2;

// True when the text is empty or only Unicode white space.
bool is_blank(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    size_t len;
    if (c < 0x80) cp = c, len = 1;
    else if ((c >> 5) == 0x6 && i + 1 < s.size()) cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
    else if ((c >> 4) == 0xE && i + 2 < s.size()) cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
    else return false;
    bool space = (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                 (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
                 cp == 0x3000;
    if (!space) return false;
    i += len;
  }
  return true;
}

// The latest stream error.
struct ErrorSlot {
  PoisonMutex lock;
  std::optional<std::string> text;
};

audio::InputDevice choose_device(audio::AudioHost& host, const std::optional<std::string>& device) {
  if (device && !is_blank(*device)) {
    for (auto& d : host.devices())
      if (d.readable && d.input_channels > 0 && d.name == *device) return d;
    throw Error("Input device '" + *device + "' not found");
  }
  auto d = host.default_input();
  if (!d) throw Error("No default input device found");
  return *d;
}

void emit_frame(shell::Shell& shell, const std::string& event, Json payload) {
  shell.run_on_main([&shell, event, payload = std::move(payload)] {
    try {
      shell.emit(event, payload);
    } catch (const std::exception&) {
    }
  });
}

void meter_loop(shell::Shell& shell, const std::string& id, uint32_t rate, SampleBuffer& buffer, ErrorSlot& slot,
                const std::atomic<bool>& running, std::atomic<bool>& reset, size_t capacity) {
  MeterProcessor processor(rate);
  const std::string event = EVENT_PREFIX + id;
  auto last_emit = Clock::now(), last_samples = last_emit;
  float prev = 0;
  FrameAccumulator frame;
  FrameFilter sent;
  std::vector<Pair> batch;
  batch.reserve(capacity);
  if (!running.load()) return;
  for (;;) {
    std::this_thread::sleep_for(TICK);
    if (reset.exchange(false)) processor.restart_integrated();
    buffer.take(batch);
    auto now = Clock::now();
    if (!batch.empty()) {
      last_samples = now;
      for (const Pair& p : batch) processor.push_sample(p.l, p.r);
      frame.add(batch);
    }
    if (now - last_emit < FRAME) {
      if (!running.load()) return;
      continue;
    }
    Readings readings;
    float quiet = std::chrono::duration<float>(now - last_samples).count();
    if (quiet >= 1.0f) {
      auto g = slot.lock.lock();
      readings.stalled = !g.poisoned() && slot.text ? *slot.text : no_samples_text(quiet);
    }
    last_emit = now;
    prev = smooth_correlation(prev, frame.correlation_target());
    readings.corr = prev;
    readings.integrated = processor.compute_integrated();
    readings.momentary = processor.compute_momentary_lufs();
    if (Json payload = frame_payload(frame, readings); sent.changed(payload)) emit_frame(shell, event, std::move(payload));
    if (!running.load()) return;
    frame.clear_sums();
  }
}

// The capture thread: opens the input, answers the handshake, then meters until stopped.
void worker_body(std::shared_ptr<Handshake> channel, std::string id, std::optional<std::string> device, Flag running,
                 Flag reset, shell::Shell* shell) {
  HandshakeSender sender{channel};
  std::unique_ptr<audio::AudioHost> host;
  audio::InputDevice chosen;
  audio::InputConfig config;
  try {
    host = std::make_unique<audio::AudioHost>();
    chosen = choose_device(*host, device);
  } catch (const Error& e) {
    bool named = device && !is_blank(*device);
    channel->send(named || host ? e.what() : "No default input device found");
    return;
  }
  try {
    config = audio::AudioHost::default_input_config(chosen);
  } catch (const Error& e) {
    channel->send(std::string("Failed to get default input config: ") + e.what());
    return;
  }
  const size_t capacity = std::max<size_t>(BUFFER_SECONDS * config.sample_rate, 4096);
  auto buffer = std::make_shared<SampleBuffer>(capacity);
  auto slot = std::make_shared<ErrorSlot>();
  std::unique_ptr<audio::InputStream> stream;
  try {
    Converter convert = converter_for(config.format);
    unsigned channels = config.channels;
    stream = host->open_input(
        chosen, config,
        [buffer, convert, channels](const void* samples, size_t count) {
          std::vector<Pair> block;
          block.reserve(count / std::max(channels, 1u) + 1);
          convert(samples, count, channels, block);
          buffer->append(block);
          return true;
        },
        [slot](const std::string& text, const std::string& reason) {
          log::warn(TARGET, "audio input error: " + text);
          auto g = slot->lock.lock();
          if (!g.poisoned()) slot->text = reason;
        });
  } catch (const Error& e) {
    channel->send(std::string("Failed to open the input stream: ") + e.what());
    return;
  }
  try {
    stream->start();
  } catch (const Error& e) {
    channel->send(std::string("Failed to start the input stream: ") + e.what());
    return;
  }
  if (!channel->send(std::nullopt)) return;
  meter_loop(*shell, id, config.sample_rate, *buffer, *slot, *running, *reset, capacity);
}

}  // namespace

StreamWorker::~StreamWorker() {
  running_->exchange(false);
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

void LevelmeterState::start(const std::string& id, const std::optional<std::string>& device, shell::Shell& shell) {
  uint64_t epoch = claim_epoch(id);
  take(id).reset();
  auto channel = std::make_shared<Handshake>();
  auto running = std::make_shared<std::atomic<bool>>(true);
  auto reset = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    thread = std::thread([=, &shell] {
      pthread_setname_np(pthread_self(), "levelmeter");
      worker_body(channel, id, device, running, reset, &shell);
    });
  } catch (const std::system_error& e) {
    throw Error("Failed to start the levelmeter thread: " + text::os_error(e.code().value()));
  }
  std::string error;
  switch (channel->wait(START_LIMIT, error)) {
    case Handshake::Outcome::Closed:
      thread.join();
      throw Error("the levelmeter thread stopped before the input opened");
    case Handshake::Outcome::Failed:
      thread.join();
      throw Error(error);
    case Handshake::Outcome::TimedOut:
      // The open hangs (an audio server that does not answer): leave the thread to end by
      // itself once it returns, rather than hold this worker of the pool.
      running->store(false);
      thread.detach();
      log::warn(TARGET, "levelmeter " + id + ": the audio input did not open in time, abandoning it");
      throw Error("the audio input did not open within " + std::to_string(START_LIMIT.count()) + " s");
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

}  // namespace velmorant::audio_meter
