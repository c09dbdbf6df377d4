// velmorant-meter FILE: the level meter's loudness processor over a sound file (any rate; a mono
// file counts as both channels; a sample that is not a finite number reads as silence). Prints {momentaryMax, integrated, peakL, peakR}: the highest
// momentary loudness read every hop once the window is full (for a shorter file, the value at
// its end), the integrated loudness at the end (null when none) and the largest absolute sample
// of each channel. A file that cannot be read, or whose rate the loudness filters cannot serve:
// one line on standard error, exit status 1.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "audio_meter/frame.h"
#include "audio_meter/meter_processor.h"
#include "audio_meter/samples.h"

using velmorant::Json;
using velmorant::audio_meter::f32_json;
using velmorant::audio_meter::finite_or_silence;
using velmorant::audio_meter::MeterProcessor;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmorant-meter FILE.wav\n");
    return 1;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    std::fprintf(stderr, "%s: no audio channels\n", argv[1]);
    sf_close(file);
    return 1;
  }
  if (!MeterProcessor::serves(static_cast<uint32_t>(info.samplerate))) {
    std::fprintf(stderr, "%s: %s\n", argv[1], MeterProcessor::refusal(static_cast<uint32_t>(info.samplerate)).c_str());
    sf_close(file);
    return 1;
  }
  MeterProcessor processor(static_cast<uint32_t>(info.samplerate));
  const int channels = info.channels;
  std::vector<float> block(4096 * static_cast<size_t>(channels));
  std::optional<float> momentary_max;
  float peak_l = 0, peak_r = 0;
  uint64_t pairs = 0;
  for (;;) {
    sf_count_t frames = sf_readf_float(file, block.data(), 4096);
    if (frames <= 0) break;
    for (sf_count_t i = 0; i < frames; ++i) {
      float l = finite_or_silence(block[i * channels]);
      float r = channels > 1 ? finite_or_silence(block[i * channels + 1]) : l;
      processor.push_sample(l, r);
      peak_l = std::max(peak_l, std::fabs(l));
      peak_r = std::max(peak_r, std::fabs(r));
      ++pairs;
      if (pairs >= processor.window_length() && pairs % processor.hop_length() == 0) {
        float m = processor.compute_momentary_lufs();
        momentary_max = std::max(momentary_max.value_or(m), m);
      }
    }
  }
  bool failed = sf_error(file) != SF_ERR_NO_ERROR;
  std::string reason = sf_strerror(file);
  sf_close(file);
  if (failed) {
    std::fprintf(stderr, "%s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  if (!momentary_max) momentary_max = processor.compute_momentary_lufs();
  auto integrated = processor.compute_integrated();
  Json out = Json::object();
  out["momentaryMax"] = f32_json(*momentary_max);
  out["integrated"] = integrated ? f32_json(*integrated) : Json(nullptr);
  out["peakL"] = f32_json(peak_l);
  out["peakR"] = f32_json(peak_r);
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
