// Benchmarks, not tests: run by bench/levelmeter.sh with --gtest_also_run_disabled_tests.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "audio_meter/meter_processor.h"
#include "support/program_fixture.h"
#include "support/pulse_server.h"

namespace velmorant {
namespace {

// Ten minutes of 48-kHz stereo: noise and a tone in alternating ten-second stretches.
std::vector<float> ten_minutes() {
  // 28.8 million pairs, interleaved as left and right: 57.6 million floats, about 230 MB.
  const size_t pairs = 48000 * 600;
  std::vector<float> out(2 * pairs);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0, 0.1f);
  for (size_t i = 0; i < pairs; ++i) {
    // Integer division numbers the ten-second stretches from 0; the odd ones are tone, so the
    // first tone starts at pair 480000.
    bool tone = (i / (48000 * 10)) % 2;
    // 997 Hz completes whole cycles in a second, so restarting the phase every 48000 pairs makes
    // no jump and keeps the float argument small.
    float v = tone ? 0.3f * std::sin(2 * 3.14159265f * 997 * (i % 48000) / 48000) : noise(rng);
    out[2 * i] = v;
    out[2 * i + 1] = tone ? v * 0.8f : noise(rng);
  }
  return out;
}

template <typename F>
double seconds_of(F&& run) {
  auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(AudioMeterBench, DISABLED_ProcessorAgainstLibebur128) {
  auto signal = ten_minutes();
  // 1600 pairs are a thirtieth of a second; both meters are asked for their two loudness values
  // after every chunk.
  const size_t pairs = signal.size() / 2, chunk = 1600;
  const double audio_seconds = pairs / 48000.0;
  // Writes to a volatile must happen, so the compiler cannot drop the measured work as unused.
  volatile float sink = 0;
  double ours = seconds_of([&] {
    audio_meter::MeterProcessor p(48000);
    for (size_t at = 0; at < pairs; at += chunk) {
      for (size_t i = at; i < std::min(pairs, at + chunk); ++i) p.push_sample(signal[2 * i], signal[2 * i + 1]);
      sink = p.compute_momentary_lufs() + p.compute_integrated().value_or(0);
    }
  });
  double theirs = seconds_of([&] {
    ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_M | EBUR128_MODE_I);
    double m = 0, g = 0;
    for (size_t at = 0; at < pairs; at += chunk) {
      // The count is in frames, not floats, hence the index 2 * at beside the length in pairs.
      ebur128_add_frames_float(st, &signal[2 * at], std::min(chunk, pairs - at));
      ebur128_loudness_momentary(st, &m);
      ebur128_loudness_global(st, &g);
      sink = static_cast<float>(m + g);
    }
    ebur128_destroy(&st);
  });
  std::printf("meter processor: %.0fx real time (%.2f s for %.0f s of audio)\n", audio_seconds / ours, ours, audio_seconds);
  std::printf("libebur128 M|I: %.0fx real time (%.2f s)\n", audio_seconds / theirs, theirs);
  // Above 1 the meter processor is the faster: 3 s against its 2 s prints 1.50x.
  std::printf("meter processor / libebur128: %.2fx\n", theirs / ours);
}

// How long stop_levelmeter takes for a meter that captures from a private PulseAudio null sink
// (the server comes first, so that the program's meters end before it does).
struct PulseFirst {
  test::PulseServer pulse;
};
// Bases are built in the order listed and destroyed in reverse, so this order keeps the server
// alive longest.
class AudioMeterStopBench : public PulseFirst, public test::ProgramTest {};

TEST_F(AudioMeterStopBench, DISABLED_StopTimes) {
  if (!pulse.running()) return;
  std::vector<double> ms;
  for (int i = 0; i < 12; ++i) {
    auto [started, why] = fake.invoke("start_levelmeter", {{"widgetId", "w"}});
    if (!started) {
      std::printf("levelmeter stop: the meter did not start: %s\n", why.dump().c_str());
      return;
    }
    // The condition never holds, so this runs the main loop for the full 300 ms and lets the meter
    // work before it is stopped.
    fake.pump_until([] { return false; }, 300);
    ms.push_back(1000 * seconds_of([&] { fake.invoke("stop_levelmeter", {{"widgetId", "w"}}); }));
  }
  std::sort(ms.begin(), ms.end());
  // With 12 sorted times, index 6 is the upper of the two middle values.
  std::printf("levelmeter stop: median %.1f ms, longest %.1f ms (%zu stops)\n", ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace
}  // namespace velmorant
