// Audio input through RtAudio: the devices, the default input and capture streams. PulseAudio
// when a server answers, else ALSA. Every failure is an Error whose text is the reason the
// level meter shows; stream errors reach the error callback with the same kind of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmorant::platform::audio {

enum class SampleFormat { I8, U8, I16, U16, I32, U32, I64, U64, F32, F64 };
const char* format_name(SampleFormat format);

// What a device offers, read in one probe.
struct InputDevice {
  unsigned index = 0;
  bool readable = false;  // the probe answered (name and configuration can be read)
  std::string name;
  unsigned input_channels = 0;
  unsigned preferred_rate = 0;
  std::vector<SampleFormat> formats;  // offered natively
  bool is_default_input = false;
};

struct InputConfig {
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

// The text of a device that went away while it was in use.
extern const char* const DEVICE_GONE;

// A block of interleaved samples in the stream's format; answer false to deliver nothing more.
using DataCallback = std::function<bool(const void* samples, size_t count)>;
// A stream error: the layer's own text, and the reason to show for it.
using ErrorCallback = std::function<void(const std::string& text, const std::string& reason)>;

class InputStream {
 public:
  virtual ~InputStream() = default;  // stops the callbacks and closes the stream
  virtual void start() = 0;          // throws Error with the reason
};

class AudioHost {
 public:
  AudioHost();
  ~AudioHost();
  AudioHost(const AudioHost&) = delete;
  AudioHost& operator=(const AudioHost&) = delete;

  // Every device in the system's order (also those without input); throws Error.
  std::vector<InputDevice> devices();
  // The system's default input device, or none.
  std::optional<InputDevice> default_input();
  // The device's own input configuration; throws Error with the reason.
  static InputConfig default_input_config(const InputDevice& device);
  // Opens (does not start) a capture stream; throws Error with the reason.
  std::unique_ptr<InputStream> open_input(const InputDevice& device, const InputConfig& config,
                                          DataCallback on_data, ErrorCallback on_error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorant::platform::audio
