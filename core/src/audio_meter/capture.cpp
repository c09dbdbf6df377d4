#include "audio_meter/capture.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <vector>

#include "audio_meter/meter_processor.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"

namespace velmorant::audio_meter {
namespace {

namespace audio = platform::audio;

constexpr const char* TARGET = "velmorant::audio_meter";
// The sample buffer holds about this many seconds of pairs.
constexpr size_t BUFFER_SECONDS = 2;

audio::InputDevice choose_device(audio::AudioHost& host, const std::optional<std::string>& device) {
  if (device && !text::trim(*device).empty()) {
    for (auto& d : host.devices())
      if (d.readable && d.input_channels > 0 && d.name == *device) return d;
    throw Error("Input device '" + *device + "' not found");
  }
  auto d = host.default_input();
  if (!d) throw Error("No default input device found");
  return *d;
}

}  // namespace

void name_and_detach(std::thread& thread, const char* name) {
  // Named here rather than by the thread itself, so that it never shows the name it inherited.
  pthread_setname_np(thread.native_handle(), name);
  thread.detach();
}

namespace {

// Closes the stream on a thread of its own; where none can be made, here.
void close_apart(std::unique_ptr<audio::InputStream> stream) {
  try {
    std::thread closer([stream = std::move(stream)]() mutable { stream.reset(); });
    name_and_detach(closer, "audio close");
  } catch (const std::system_error&) {
    // The thread's function, and the stream with it, is gone already: closed on this thread.
  }
}

}  // namespace

Capture& Capture::operator=(Capture&& other) {
  if (this != &other) {
    close();
    buffer_ = std::move(other.buffer_);
    slot_ = std::move(other.slot_);
    live_ = std::move(other.live_);
    stream_ = std::move(other.stream_);
    rate_ = other.rate_;
  }
  return *this;
}

Capture::~Capture() { close(); }

void Capture::close() {
  if (live_) live_->store(false);
  if (stream_) close_apart(std::move(stream_));
}

std::optional<std::string> Capture::error() {
  if (!slot_) return std::nullopt;
  auto g = slot_->lock.lock();
  if (g.poisoned()) return std::nullopt;
  return slot_->text;
}

Capture open_capture(const std::optional<std::string>& device) {
  std::unique_ptr<audio::AudioHost> host;
  audio::InputDevice chosen;
  try {
    host = std::make_unique<audio::AudioHost>();
    chosen = choose_device(*host, device);
  } catch (const Error& e) {
    bool named = device && !text::trim(*device).empty();
    throw Error(named || host ? e.what() : "No default input device found");
  }
  audio::InputConfig config;
  try {
    config = audio::AudioHost::default_input_config(chosen);
  } catch (const Error& e) {
    throw Error(std::string("Failed to get default input config: ") + e.what());
  }
  Capture c;
  c.rate_ = config.sample_rate;
  c.buffer_ = std::make_shared<SampleBuffer>(std::max<size_t>(BUFFER_SECONDS * config.sample_rate, 4096));
  c.slot_ = std::make_shared<ErrorSlot>();
  c.live_ = std::make_shared<std::atomic<bool>>(true);
  try {
    if (!MeterProcessor::serves(config.sample_rate)) throw Error(MeterProcessor::refusal(config.sample_rate));
    Converter convert = converter_for(config.format);
    unsigned channels = config.channels;
    auto on_data = [buffer = c.buffer_, live = c.live_, convert, channels, block = std::vector<Pair>(),
                    failed = false](const void* samples, size_t count) mutable {
      if (!live->load(std::memory_order_relaxed)) return true;
      try {
        block.clear();  // one list for every block, grown to the largest
        convert(samples, count, channels, block);
        buffer->append(block);
      } catch (const std::exception& e) {
        if (!failed) log::warn(TARGET, std::string("audio input: a block was lost: ") + e.what());
        failed = true;
      }
      return true;
    };
    auto on_error = [slot = c.slot_, live = c.live_](const std::string& text, const std::string& reason) {
      if (!live->load()) return;
      try {
        log::warn(TARGET, "audio input error: " + text);
      } catch (const std::exception&) {
        // A line that cannot be written is lost; the error is kept all the same.
      }
      auto g = slot->lock.lock();
      if (!g.poisoned()) slot->text = reason;
    };
    c.stream_ = host->open_input(chosen, config, std::move(on_data), std::move(on_error));
  } catch (const Error& e) {
    throw Error(std::string("Failed to open the input stream: ") + e.what());
  }
  try {
    c.stream_->start();
  } catch (const Error& e) {
    throw Error(std::string("Failed to start the input stream: ") + e.what());
  }
  return c;
}

std::shared_ptr<PendingOpen> PendingOpen::begin(const std::optional<std::string>& device) {
  auto pending = std::make_shared<PendingOpen>();
  try {
    // The thread keeps the attempt: a capture that nobody takes any more is closed with it.
    std::thread opener([pending, device] {
      std::optional<Capture> opened;
      try {
        opened = open_capture(device);
      } catch (...) {
        // Not back yet: the meter tries again later.
      }
      std::lock_guard<std::mutex> g(pending->lock_);
      pending->result_ = std::move(opened);
      pending->done_ = true;
    });
    name_and_detach(opener, "audio open");
  } catch (const std::system_error&) {
    return nullptr;
  }
  return pending;
}

bool PendingOpen::done() {
  std::lock_guard<std::mutex> g(lock_);
  return done_;
}

std::optional<Capture> PendingOpen::take() {
  std::lock_guard<std::mutex> g(lock_);
  auto c = std::move(result_);
  result_.reset();
  return c;
}

}  // namespace velmorant::audio_meter
