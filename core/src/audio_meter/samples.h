// Samples as the level meter takes them: interleaved device samples converted to pairs of
// 32-bit floats (left, right), and the lock-guarded buffer between the audio thread and the
// meter's thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "lib/poison_lock.h"
#include "platform/audio_input.h"

namespace velmorant::audio_meter {

struct Pair {
  float l, r;
};

// A sample that is not a number or infinite would stay in the loudness filters' state for good:
// it reads as silence instead.
inline float finite_or_silence(float x) { return std::isfinite(x) ? x : 0.0f; }

// Converts a block of interleaved samples, cut into frames of `channels` samples (the last one
// possibly shorter): the first sample of a frame is left, the second right, a one-sample frame
// gives its sample as both; further channels are ignored.
using Converter = void (*)(const void* samples, size_t count, unsigned channels, std::vector<Pair>& out);

// The converter of a sample format; throws Error "Unsupported sample format <name>".
Converter converter_for(platform::audio::SampleFormat format);

// Pairs from the audio callbacks to the meter's thread. It holds at most `capacity` pairs: a
// block that does not fit is dropped, so a device that floods the buffer cannot grow it.
class SampleBuffer {
 public:
  explicit SampleBuffer(size_t capacity) : capacity_(capacity) { pairs_.reserve(capacity); }

  // Audio thread. False when the block was dropped (no room, or the lock is poisoned).
  bool append(const std::vector<Pair>& block);
  // Meter thread: everything held, swapped into `out` (cleared first).
  void take(std::vector<Pair>& out);

 private:
  PoisonMutex lock_;
  std::vector<Pair> pairs_;
  size_t capacity_;
};

}  // namespace velmorant::audio_meter
