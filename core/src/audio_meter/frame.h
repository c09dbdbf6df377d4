// One meter frame: what the meter's thread gathers between two emits (peaks, the sums behind
// the stereo correlation, the oscilloscope points) and the payload it becomes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "audio_meter/samples.h"
#include "lib/json.h"

namespace velmorant::audio_meter {

inline constexpr size_t SCOPE_POINTS = 64;

// Every how many pairs of a batch of m a scope point is taken.
size_t scope_stride(size_t m);

// 1 - e^(-0.033/0.3) in 32-bit floating point: the correlation's smoothing per frame.
float correlation_coefficient();

struct FrameAccumulator {
  FrameAccumulator() { sl.reserve(SCOPE_POINTS), sr.reserve(SCOPE_POINTS); }

  // One batch taken from the sample buffer.
  void add(const std::vector<Pair>& batch);
  // The unsmoothed correlation of the interval: 0 while both peaks stay below 0.001.
  float correlation_target() const;
  // Back to zero for the next interval; the scope points are handed out with the payload.
  void clear_sums();

  size_t n = 0;
  double sum_l = 0, sum_r = 0, sum_lr = 0, sum_ll = 0, sum_rr = 0;
  float peak_l = 0, peak_r = 0;
  std::vector<float> sl, sr;
};

// The smoothed correlation after one frame.
float smooth_correlation(float prev, float target);

// "no samples for N s", N the whole seconds nearest to the time without samples.
std::string no_samples_text(float seconds);

struct Readings {
  float momentary;
  std::optional<float> integrated;
  float corr;                          // smoothed
  std::optional<std::string> stalled;  // the stall reason, when stalled
};

// The event payload of a frame; takes the scope points out of the accumulator.
Json frame_payload(FrameAccumulator& frame, const Readings& readings);

// Lets a meter's payload through only when it differs from the last one let through: an input
// that stays the same (silence, a stall within one second of its count) sends the page nothing.
class FrameFilter {
 public:
  bool changed(const Json& payload);

 private:
  std::optional<Json> last_;
};

// A 32-bit float as JSON, written as its own shortest decimal form (0.1f is 0.1).
Json f32_json(float v);

}  // namespace velmorant::audio_meter
