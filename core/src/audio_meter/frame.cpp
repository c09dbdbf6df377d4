/*
 * Gathers the sample pairs of one meter interval and turns them into a JSON payload. Batches enter
 * through add, which updates the sums, peaks and scope points; correlation_target derives the
 * stereo correlation from those sums, and frame_payload packs the readings. clear_sums has to come
 * after both, since it zeroes what they read.
 */
#include "audio_meter/frame.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmorant::audio_meter {

// A batch of 480 gives 480 / 64 = 7, so every seventh pair is a candidate; batches under 64 pairs
// would divide to 0 and are raised to 1.
size_t scope_stride(size_t m) { return std::max<size_t>(1, m / SCOPE_POINTS); }

float correlation_coefficient() { return std::bit_cast<float>(uint32_t{0x3DD554E8}); }

void FrameAccumulator::add(const std::vector<Pair>& batch) {
  size_t m = batch.size();
  if (m == 0) return;
  n += m;
  size_t stride = scope_stride(m), k = 0;
  for (const Pair& p : batch) {
    // The size check is needed because a stride rounded down offers too many candidates: 480 pairs
    // at stride 7 offer 69.
    if (k == 0 && sl.size() < SCOPE_POINTS) {
      sl.push_back(p.l);
      sr.push_back(p.r);
    }
    if (++k == stride) k = 0;
    double l = p.l, r = p.r;
    sum_l += l;
    sum_r += r;
    sum_lr += l * r;
    sum_ll += l * l;
    sum_rr += r * r;
    peak_l = std::max(peak_l, std::fabs(p.l));
    peak_r = std::max(peak_r, std::fabs(p.r));
  }
}

float FrameAccumulator::correlation_target() const {
  if (peak_l < 0.001f && peak_r < 0.001f) return 0.0f;
  double count = static_cast<double>(std::max<size_t>(n, 1));
  double ml = sum_l / count, mr = sum_r / count;
  // Rounding can push the variance of a constant signal slightly below zero; the floor keeps the
  // square root and the division valid.
  double vl = std::max(sum_ll / count - ml * ml, 1e-9);
  double vr = std::max(sum_rr / count - mr * mr, 1e-9);
  double d = std::max(std::sqrt(vr) * std::sqrt(vl), 1e-9);
  return static_cast<float>(std::clamp((sum_lr / count - ml * mr) / d, -1.0, 1.0));
}

void FrameAccumulator::clear_sums() {
  n = 0;
  sum_l = sum_r = sum_lr = sum_ll = sum_rr = 0;
  peak_l = peak_r = 0;
}

float smooth_correlation(float prev, float target) { return prev + (target - prev) * correlation_coefficient(); }

std::string no_samples_text(float seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "no samples for %.0f s", static_cast<double>(seconds));
  return buf;
}

Json f32_json(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  char buf[32];
  // to_chars writes no terminator, which strtod needs.
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  *end = '\0';
  return Json(std::strtod(buf, nullptr));
}

bool FrameFilter::changed(const Json& payload) {
  if (last_ && *last_ == payload) return false;
  last_ = payload;
  return true;
}

Json frame_payload(FrameAccumulator& frame, const Readings& readings) {
  bool stalled = readings.stalled.has_value();
  auto points = [](std::vector<float>& v) {
    Json a = Json::array();
    for (float x : v) a.push_back(f32_json(x));
    v.clear();
    return a;
  };
  Json p = Json::object();
  // Peaks above full scale are reported as 1; a stall forces 0.
  p["l"] = f32_json(stalled ? 0.0f : std::min(frame.peak_l, 1.0f));
  p["r"] = f32_json(stalled ? 0.0f : std::min(frame.peak_r, 1.0f));
  p["corr"] = f32_json(stalled ? 0.0f : readings.corr);
  p["lufs"] = f32_json(stalled ? -120.0f : readings.momentary);
  p["lufsIntegrated"] = readings.integrated ? f32_json(*readings.integrated) : Json(nullptr);
  p["sl"] = points(frame.sl);
  p["sr"] = points(frame.sr);
  p["stalled"] = stalled ? Json(*readings.stalled) : Json(nullptr);
  return p;
}

}  // namespace velmorant::audio_meter
