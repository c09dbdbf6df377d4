/*
 * Measures stereo loudness sample by sample. Each pair passes the shelf and then the high-pass
 * filter of its channel, and the squared results enter two rings whose running sums give the
 * momentary loudness. Once the rings are full, a block is measured at each hop and counted in a
 * histogram, from which the integrated loudness is computed on request.
 */
#include "audio_meter/meter_processor.h"

#include <algorithm>
#include <cmath>

namespace velmorant::audio_meter {
namespace {

constexpr double SHELF_PI_F0 = 5284.078578647628;
constexpr double SHELF_Q = 0.7071752369554196;
constexpr double SHELF_VH = 1.5848647011308556;
constexpr double SHELF_VB = 1.2587209302325617;
constexpr double HIGH_PASS_PI_F0 = 119.8061151453059;
constexpr double HIGH_PASS_Q = 0.5003270373238773;

Biquad shelf_section(double fs) {
  double k = std::tan(SHELF_PI_F0 / fs);
  double a0 = 1 + k / SHELF_Q + k * k;
  Biquad s;
  s.b0 = (SHELF_VH + SHELF_VB * k / SHELF_Q + k * k) / a0;
  s.b1 = 2 * (k * k - SHELF_VH) / a0;
  s.b2 = (SHELF_VH - SHELF_VB * k / SHELF_Q + k * k) / a0;
  s.a1 = 2 * (k * k - 1) / a0;
  s.a2 = (1 - k / SHELF_Q + k * k) / a0;
  return s;
}

Biquad high_pass_section(double fs) {
  double k = std::tan(HIGH_PASS_PI_F0 / fs);
  double a0 = 1 + k / HIGH_PASS_Q + k * k;
  Biquad s;
  s.b0 = 1;
  s.b1 = -2;
  s.b2 = 1;
  s.a1 = 2 * (k * k - 1) / a0;
  s.a2 = (1 - k / HIGH_PASS_Q + k * k) / a0;
  return s;
}

constexpr double HALF_PI = 1.57079632679489661923;

double loudness(double mean_square) { return 10 * std::log10(mean_square) - 0.691; }

// A plain sum in eight lanes, so that the compiler can keep it in vector registers.
double sum_of(const double* v, size_t n) {
  double lane[8] = {};
  size_t i = 0;
  // With n = 19, the lanes take the first 16 values and the loop below adds the last 3.
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) lane[j] += v[i + j];
  double s = 0;
  for (; i < n; ++i) s += v[i];
  for (double x : lane) s += x;
  return s;
}

}  // namespace

MeterProcessor::MeterProcessor(uint32_t sample_rate) {
  double fs = sample_rate;
  shelf_.fill(shelf_section(fs));
  high_pass_.fill(high_pass_section(fs));
  // At 48000 Hz the window is 19200 pairs and the hop 4800, so successive blocks share three
  // quarters of their samples.
  n_ = static_cast<uint32_t>(std::max(0.4 * fs, 128.0));
  h_ = static_cast<uint32_t>(std::max(0.1 * fs, 32.0));
  ring_l_.assign(n_, 0.0);
  ring_r_.assign(n_, 0.0);
}

// The tangent in the filter design is only usable for arguments below pi/2, which sets the lowest
// rate.
bool MeterProcessor::serves(uint32_t sample_rate) { return sample_rate > 0 && SHELF_PI_F0 / sample_rate < HALF_PI; }

std::string MeterProcessor::refusal(uint32_t sample_rate) {
  uint32_t lowest = static_cast<uint32_t>(SHELF_PI_F0 / HALF_PI) + 1;
  return "Unsupported sample rate " + std::to_string(sample_rate) + " Hz: the loudness filters need at least " +
         std::to_string(lowest) + " Hz";
}

void MeterProcessor::push_sample(float left, float right) {
  double yl = high_pass_[0].run(shelf_[0].run(left));
  double yr = high_pass_[1].run(shelf_[1].run(right));
  double ql = yl * yl, qr = yr * yr;
  // The slot still holds the value from one window ago, so it must be subtracted before being
  // overwritten.
  sum_l_ += ql - ring_l_[pos_];
  sum_r_ += qr - ring_r_[pos_];
  ring_l_[pos_] = ql;
  ring_r_[pos_] = qr;
  if (++pos_ == n_) {
    pos_ = 0;
    // Adding and subtracting leaves rounding errors in the running sums; a fresh sum once per
    // window stops them from building up.
    refresh_sums();
  }
  if (fill_ < n_) ++fill_;
  if (++hop_ == h_) {
    hop_ = 0;
    if (fill_ == n_) measure_block();
  }
}

void MeterProcessor::refresh_sums() {
  sum_l_ = sum_of(ring_l_.data(), n_);
  sum_r_ = sum_of(ring_r_.data(), n_);
}

void MeterProcessor::measure_block() {
  double ms = sum_l_ / n_ + sum_r_ / n_;
  // A power that is not a finite number has no bin (its loudness would be cast to one).
  if (!std::isfinite(ms) || ms <= 0) return;
  double l = loudness(ms);
  if (l < -70) return;
  // A block at -22.95 gives 47.05 / 0.1 = 470.5, hence bin 470. The bins end at +10, and louder
  // blocks go into the last one.
  auto bin = std::min(static_cast<uint32_t>((l + 70) / 0.1), static_cast<uint32_t>(BINS - 1));
  ++histogram_[bin];
  gated_power_ += ms;
  ++gated_count_;
}

float MeterProcessor::compute_momentary_lufs() const {
  if (fill_ == 0) return -120.0f;
  // The ring is zero beyond the pairs received so far, so its sums are those of the first ones.
  double ms = sum_l_ / fill_ + sum_r_ / fill_;
  return ms > 1e-12 ? static_cast<float>(loudness(ms)) : -120.0f;
}

std::optional<float> MeterProcessor::compute_integrated() const {
  if (gated_count_ == 0) return std::nullopt;
  double mean = gated_power_ / static_cast<double>(gated_count_);
  if (mean <= 0) return std::nullopt;
  // The relative gate lies 10 below the loudness of the mean power of the blocks counted so far.
  // With a mean of -20 the gate is -30: bin 400, centred on -29.95, counts, while bin 399, at
  // -30.05, does not.
  double gate = loudness(mean) - 10;
  uint64_t k = 0;
  double s = 0;
  for (int n = 0; n < BINS; ++n) {
    uint32_t c = histogram_[n];
    if (c == 0) continue;
    double centre = (n + 0.5) * 0.1 - 70;
    if (centre <= gate) continue;
    k += c;
    // Inverts loudness(), because blocks must be averaged as power, not as decibels.
    s += c * std::pow(10.0, (centre + 0.691) / 10);
  }
  if (k == 0 || s / static_cast<double>(k) <= 0) return std::nullopt;
  return static_cast<float>(loudness(s / static_cast<double>(k)));
}

void MeterProcessor::restart_integrated() {
  histogram_.fill(0);
  // The next block comes a full hop after the restart; the rings are kept, so it still includes
  // earlier samples.
  hop_ = 0;
  gated_power_ = 0;
  gated_count_ = 0;
}

}  // namespace velmorant::audio_meter
