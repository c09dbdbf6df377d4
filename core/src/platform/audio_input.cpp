#include "platform/audio_input.h"

#include <rtaudio/RtAudio.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "lib/error.h"
#include "platform/audio_stream_error.h"
#include "platform/pulse_probe.h"

namespace velmorant::platform::audio {

const char* const DEVICE_GONE = "The requested device is no longer available. For example, it has been unplugged.";

const char* format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::U8: return "U8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::U16: return "U16";
    case SampleFormat::I32: return "I32";
    case SampleFormat::U32: return "U32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
  }
  return "?";
}

namespace {

// Blocks of 20 ms ("left to the system", 0, makes PulseAudio reads fail): each frame of the meter,
// 33 ms or more, still takes samples, and the stream's threads wake 50 times a second, not the
// 94 of 512-frame blocks at 48 kHz.
unsigned block_frames(uint32_t sample_rate) { return std::max(64u, sample_rate / 50); }

const char* const BACKEND = "A backend-specific error has occurred: ";

// RtAudio keeps its PulseAudio device list in one place for the whole process: enumerating and
// opening go one at a time.
std::mutex& device_lock() {
  static std::mutex lock;
  return lock;
}

// The stream's thread takes the name of the thread that opens it; it gets its own instead.
class StreamThreadName {
 public:
  StreamThreadName() {
    pthread_getname_np(pthread_self(), saved_, sizeof saved_);
    pthread_setname_np(pthread_self(), "audio input");
  }
  ~StreamThreadName() { pthread_setname_np(pthread_self(), saved_); }

 private:
  char saved_[16] = {};
};

std::vector<SampleFormat> formats_of(RtAudioFormat mask) {
  std::vector<SampleFormat> out;
  const std::pair<RtAudioFormat, SampleFormat> known[] = {
      {RTAUDIO_SINT8, SampleFormat::I8},   {RTAUDIO_SINT16, SampleFormat::I16}, {RTAUDIO_SINT32, SampleFormat::I32},
      {RTAUDIO_FLOAT32, SampleFormat::F32}, {RTAUDIO_FLOAT64, SampleFormat::F64}};
  for (auto [bit, format] : known)
    if (mask & bit) out.push_back(format);
  return out;
}

RtAudioFormat rt_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return RTAUDIO_SINT8;
    case SampleFormat::I16: return RTAUDIO_SINT16;
    case SampleFormat::I32: return RTAUDIO_SINT32;
    case SampleFormat::F32: return RTAUDIO_FLOAT32;
    case SampleFormat::F64: return RTAUDIO_FLOAT64;
    default: throw Error(std::string("Unsupported sample format ") + format_name(format));
  }
}

std::string open_reason(const RtAudioError& e) {
  switch (e.getType()) {
    case RtAudioError::INVALID_DEVICE:
    case RtAudioError::NO_DEVICES_FOUND: return DEVICE_GONE;
    case RtAudioError::INVALID_PARAMETER: return "The requested stream configuration is not supported by the device.";
    case RtAudioError::INVALID_USE: return "The requested device does not support this capability (invalid argument)";
    default: return BACKEND + e.getMessage();
  }
}

// Where the error callback of RtAudio (a plain function) reports to: the stream whose thread
// is running, set by the data callback, or the open in progress on the calling thread.
struct ErrorTarget {
  virtual void report(RtAudioError::Type type, const std::string& text) = 0;
};
thread_local ErrorTarget* current_target = nullptr;

// Reports of the calling thread go to `target` while this lives.
struct TargetScope {
  explicit TargetScope(ErrorTarget* target) { current_target = target; }
  ~TargetScope() { current_target = nullptr; }
};

void on_rt_error(RtAudioError::Type type, const std::string& text) {
  try {
    if (current_target) current_target->report(type, text);
  } catch (...) {
    // Called from RtAudio's own code, where nothing may escape.
  }
}

struct OpenErrors : ErrorTarget {
  std::optional<std::string> reason;
  void report(RtAudioError::Type type, const std::string& text) override {
    if (!reason && type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING)
      reason = open_reason(RtAudioError(text, type));
  }
};

std::unique_ptr<RtAudio> make_rtaudio(RtAudio::Api api) {
  auto rt = std::make_unique<RtAudio>(api);
  rt->showWarnings(false);
  return rt;
}

class RtInputStream final : public InputStream, ErrorTarget {
 public:
  RtInputStream(DataCallback on_data, ErrorCallback on_error, RtAudio::Api api)
      : on_data_(std::move(on_data)), on_error_(std::move(on_error)), api_(api) {}

  ~RtInputStream() override {
    try {
      if (rt_ && rt_->isStreamOpen()) rt_->closeStream();
    } catch (const RtAudioError&) {
    }
  }

  void open(const InputDevice& device, const InputConfig& config) {
    RtAudio::StreamParameters in;
    in.deviceId = device.index;
    in.nChannels = config.channels;
    RtAudio::StreamOptions options;
    options.streamName = "levelmeter";
    unsigned frames = block_frames(config.sample_rate);
    channels_ = config.channels;
    RtAudioFormat format = rt_format(config.format);
    OpenErrors errors;
    TargetScope scope(&errors);
    std::lock_guard<std::mutex> one_at_a_time(device_lock());
    StreamThreadName name;
    try {
      rt_ = make_rtaudio(api_);
      rt_->openStream(nullptr, &in, format, config.sample_rate, &frames, &RtInputStream::on_block, this, &options,
                      &on_rt_error);
    } catch (const RtAudioError& e) {
      throw Error(open_reason(e));
    }
    if (errors.reason) throw Error(*errors.reason);
    if (!rt_->isStreamOpen()) throw Error(std::string(BACKEND) + "the stream did not open");
  }

  void start() override {
    OpenErrors errors;
    TargetScope scope(&errors);
    try {
      rt_->startStream();
    } catch (const RtAudioError& e) {
      if (e.getType() == RtAudioError::INVALID_DEVICE) throw Error("the device associated with the stream is no longer available");
      throw Error(BACKEND + e.getMessage());
    }
    if (errors.reason) throw Error(*errors.reason == DEVICE_GONE ? "the device associated with the stream is no longer available" : *errors.reason);
  }

 private:
  static int on_block(void*, void* input, unsigned frames, double, RtAudioStreamStatus, void* user) {
    auto* self = static_cast<RtInputStream*>(user);
    current_target = self;
    if (self->gone_.load(std::memory_order_relaxed)) return 2;
    if (!input) return 0;
    try {
      return self->on_data_(input, size_t(frames) * self->channels_) ? 0 : 2;
    } catch (...) {
      return 0;  // the block is lost; nothing may escape into RtAudio's thread
    }
  }

  // An error on the stream's own thread. One that fails the stream is passed on once, and the
  // stream delivers nothing more.
  void report(RtAudioError::Type type, const std::string& text) override {
    auto reason = stream_error_reason(api_, type, text);
    if (!reason || gone_.exchange(true)) return;
    on_error_(text, *reason);
  }

  DataCallback on_data_;
  ErrorCallback on_error_;
  std::atomic<bool> gone_{false};
  unsigned channels_ = 0;
  RtAudio::Api api_;
  std::unique_ptr<RtAudio> rt_;  // last: closed first
};

}  // namespace

std::optional<std::string> stream_error_reason(RtAudio::Api api, RtAudioError::Type type, const std::string& text) {
  switch (type) {
    case RtAudioError::WARNING:
    case RtAudioError::DEBUG_WARNING:
      if (api == RtAudio::LINUX_PULSE) return std::string(DEVICE_GONE);
      return std::nullopt;
    case RtAudioError::INVALID_DEVICE:
    case RtAudioError::NO_DEVICES_FOUND: return std::string(DEVICE_GONE);
    default: return BACKEND + text;
  }
}

namespace {

InputDevice describe(RtAudio& rt, unsigned index) {
  InputDevice d;
  d.index = index;
  try {
    auto info = rt.getDeviceInfo(index);
    d.readable = info.probed;
    d.name = info.name;
    d.input_channels = info.inputChannels;
    d.preferred_rate = info.preferredSampleRate;
    if (!d.preferred_rate && !info.sampleRates.empty()) d.preferred_rate = info.sampleRates.back();
    d.formats = formats_of(info.nativeFormats);
    d.is_default_input = info.isDefaultInput;
  } catch (const RtAudioError&) {
    d.readable = false;
  }
  return d;
}

}  // namespace

struct AudioHost::Impl {
  RtAudio::Api api = RtAudio::LINUX_PULSE;
  std::unique_ptr<RtAudio> rt;  // none: no device to offer
};

AudioHost::AudioHost() : impl_(std::make_unique<Impl>()) {
  // Asked first, outside the lock: a server that does not answer holds only this host.
  PulseServer pulse = probe_pulse();
  // A server without a default sink or source has no input to list.
  if (pulse == PulseServer::WithoutDefaults) return;
  std::lock_guard<std::mutex> one_at_a_time(device_lock());
  try {
    if (pulse == PulseServer::Ready) impl_->rt = make_rtaudio(RtAudio::LINUX_PULSE);
    if (!impl_->rt || impl_->rt->getDeviceCount() == 0) {
      impl_->api = RtAudio::LINUX_ALSA;
      impl_->rt = make_rtaudio(RtAudio::LINUX_ALSA);
    }
  } catch (const RtAudioError& e) {
    throw Error(BACKEND + e.getMessage());
  }
}

AudioHost::~AudioHost() = default;

std::vector<InputDevice> AudioHost::devices() {
  std::lock_guard<std::mutex> one_at_a_time(device_lock());
  std::vector<InputDevice> out;
  if (!impl_->rt) return out;
  try {
    unsigned count = impl_->rt->getDeviceCount();
    for (unsigned i = 0; i < count; ++i) out.push_back(describe(*impl_->rt, i));
  } catch (const RtAudioError& e) {
    throw Error(BACKEND + e.getMessage());
  }
  return out;
}

std::optional<InputDevice> AudioHost::default_input() {
  std::lock_guard<std::mutex> one_at_a_time(device_lock());
  if (!impl_->rt) return std::nullopt;
  try {
    unsigned count = impl_->rt->getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
      auto d = describe(*impl_->rt, i);
      if (d.readable && d.input_channels > 0 && d.is_default_input) return d;
    }
    // With no device at all the layer still names device 0.
    unsigned index = impl_->rt->getDefaultInputDevice();
    if (index >= count) return std::nullopt;
    auto d = describe(*impl_->rt, index);
    if (!d.readable || d.input_channels == 0) return std::nullopt;
    return d;
  } catch (const RtAudioError&) {
    return std::nullopt;
  }
}

InputConfig AudioHost::default_input_config(const InputDevice& device) {
  if (!device.readable) throw Error(DEVICE_GONE);
  if (device.input_channels == 0) throw Error("The requested stream type is not supported by the device.");
  InputConfig c;
  c.channels = static_cast<uint16_t>(std::min(device.input_channels, 65535u));
  c.sample_rate = device.preferred_rate ? device.preferred_rate : 48000;
  // 32-bit float when offered; RtAudio converts to it from any native format otherwise.
  c.format = SampleFormat::F32;
  for (auto f : {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16}) {
    bool offered = false;
    for (auto g : device.formats) offered = offered || g == f;
    if (offered) {
      c.format = f;
      break;
    }
  }
  return c;
}

std::unique_ptr<InputStream> AudioHost::open_input(const InputDevice& device, const InputConfig& config,
                                                   DataCallback on_data, ErrorCallback on_error) {
  auto stream = std::make_unique<RtInputStream>(std::move(on_data), std::move(on_error), impl_->api);
  stream->open(device, config);
  return stream;
}

}  // namespace velmorant::platform::audio
