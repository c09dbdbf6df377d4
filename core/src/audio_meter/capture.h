// One audio input of a level meter, open and started: the stream, the buffer its data callback
// fills and the slot its error callback writes. An audio server that does not answer holds an
// open or a close for as long as it is away, so a dropped capture closes its stream on a thread
// of its own, and a later open can run on one too (`PendingOpen`).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "audio_meter/samples.h"
#include "lib/poison_lock.h"
#include "platform/audio_input.h"

namespace velmorant::audio_meter {

// The latest stream error of one capture.
struct ErrorSlot {
  PoisonMutex lock;
  std::optional<std::string> text;
};

class Capture {
 public:
  Capture() = default;
  Capture(Capture&&) = default;
  Capture& operator=(Capture&& other);
  ~Capture();  // the callbacks stop delivering at once; the stream closes on a thread of its own

  uint32_t rate() const { return rate_; }
  SampleBuffer& buffer() { return *buffer_; }
  // The latest stream error, when there was one (a poisoned slot holds none).
  std::optional<std::string> error();

 private:
  friend Capture open_capture(const std::optional<std::string>& device);
  void close();

  std::shared_ptr<SampleBuffer> buffer_;
  std::shared_ptr<ErrorSlot> slot_;
  std::shared_ptr<std::atomic<bool>> live_;  // the callbacks deliver while true
  std::unique_ptr<platform::audio::InputStream> stream_;
  uint32_t rate_ = 0;
};

// Gives the thread its name and lets it run on by itself.
void name_and_detach(std::thread& thread, const char* name);

// Chooses the device (a name, or the default input when none, empty or blank), opens and starts
// it; throws Error with the text a start rejects with.
Capture open_capture(const std::optional<std::string>& device);

// An open on a thread of its own, for a meter that waits for its device to come back.
class PendingOpen {
 public:
  // Starts the attempt; none when no thread can be made.
  static std::shared_ptr<PendingOpen> begin(const std::optional<std::string>& device);
  // True once the attempt has ended, whether it opened the device or not.
  bool done();
  // The capture, once the attempt opened the device; each capture is given out once.
  std::optional<Capture> take();

 private:
  std::mutex lock_;
  bool done_ = false;
  std::optional<Capture> result_;
};

}  // namespace velmorant::audio_meter
