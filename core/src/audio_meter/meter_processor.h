// Loudness of one level meter's stereo stream: K-weighting, the momentary loudness of the last
// 400 ms and the gated integrated loudness since the start or the last restart, kept in a
// histogram of 0.1-LU bins. Single-threaded; nothing is allocated after construction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmorant::audio_meter {

// One biquad section in transposed direct form II.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  double run(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

class MeterProcessor {
 public:
  static constexpr int BINS = 800;

  explicit MeterProcessor(uint32_t sample_rate);

  // Whether the K-weighting can be built at the rate: its shelf must lie below the Nyquist
  // frequency (from 3364 Hz up), else the filters run away and every figure is lost.
  static bool serves(uint32_t sample_rate);
  // The refusal of a rate it does not serve: "Unsupported sample rate ... Hz: ...".
  static std::string refusal(uint32_t sample_rate);

  void push_sample(float left, float right);
  // LUFS of the window (the pairs so far until it is full); -120 for an empty or silent window.
  float compute_momentary_lufs() const;
  // Gated integrated LUFS; none until a block has passed both gates.
  std::optional<float> compute_integrated() const;
  // Starts the integrated measurement again; the filters and the window go on.
  void restart_integrated();

  // Read-only views for tests.
  const Biquad& shelf() const { return shelf_[0]; }
  const Biquad& high_pass() const { return high_pass_[0]; }
  uint32_t window_length() const { return n_; }
  uint32_t hop_length() const { return h_; }
  const std::array<uint32_t, BINS>& histogram() const { return histogram_; }
  uint64_t gated_blocks() const { return gated_count_; }

 private:
  void measure_block();
  void refresh_sums();

  std::array<Biquad, 2> shelf_, high_pass_;  // per channel
  uint32_t n_, h_;
  std::vector<double> ring_l_, ring_r_;  // squared K-weighted samples
  uint32_t pos_ = 0, fill_ = 0, hop_ = 0;
  // Sums of the rings, kept while samples come and taken afresh each time the window wraps.
  double sum_l_ = 0, sum_r_ = 0;
  std::array<uint32_t, BINS> histogram_{};
  double gated_power_ = 0;
  uint64_t gated_count_ = 0;
};

}  // namespace velmorant::audio_meter
