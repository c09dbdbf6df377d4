// The level meter: the loudness processor against its own cases, EBU Tech 3341 and libebur128;
// the sample conversion and frame arithmetic; velmorant-meter on sound files; the capture
// worker and its commands against a private PulseAudio server.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "audio_meter/frame.h"
#include "audio_meter/levelmeter.h"
#include "audio_meter/meter_processor.h"
#include "audio_meter/samples.h"
#include "lib/log.h"
#include "platform/audio_stream_error.h"
#include "support/local_files.h"
#include "support/process_status.h"
#include "support/program_fixture.h"
#include "support/pulse_server.h"
#include "support/threads.h"

namespace velmorant {
namespace {

using audio_meter::MeterProcessor;
using audio_meter::Pair;
using platform::audio::SampleFormat;

constexpr double PI = 3.14159265358979323846;

// A sine of the frequency in both channels (or the left only), continuing its phase.
struct Sine {
  double rate, freq, phase = 0;
  Pair next(double amplitude, bool both = true) {
    float v = static_cast<float>(amplitude * std::sin(phase));
    phase += 2 * PI * freq / rate;
    if (phase > 2 * PI) phase -= 2 * PI;
    return {v, both ? v : 0.0f};
  }
};

double db_amplitude(double dbfs) { return std::pow(10.0, dbfs / 20); }

void feed_tone(MeterProcessor& p, Sine& s, double dbfs, double seconds, bool both = true) {
  auto count = static_cast<size_t>(seconds * s.rate);
  double a = db_amplitude(dbfs);
  for (size_t i = 0; i < count; ++i) {
    auto [l, r] = s.next(a, both);
    p.push_sample(l, r);
  }
}

// ---------------------------------------------------------------- processor

TEST(MeterProcessor, CoefficientsAt48kHz) {
  MeterProcessor p(48000);
  struct Case {
    const char* name;
    double got, want;
  } cases[] = {
      {"shelf b0", p.shelf().b0, 1.53512485958697},    {"shelf b1", p.shelf().b1, -2.69169618940638},
      {"shelf b2", p.shelf().b2, 1.19839281085285},    {"shelf a1", p.shelf().a1, -1.69065929318241},
      {"shelf a2", p.shelf().a2, 0.73248077421585},    {"high-pass a1", p.high_pass().a1, -1.99004745483398},
      {"high-pass a2", p.high_pass().a2, 0.99007225036621}, {"high-pass b0", p.high_pass().b0, 1},
      {"high-pass b1", p.high_pass().b1, -2},          {"high-pass b2", p.high_pass().b2, 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 5e-15) << c.name;
}

TEST(MeterProcessor, WindowAndHopFollowTheRateWithFloors) {
  struct Case {
    uint32_t rate, n, h;
  } cases[] = {{100, 128, 32}, {11025, 4410, 1102}, {44100, 17640, 4410}, {48000, 19200, 4800}, {1, 128, 32}};
  for (auto c : cases) {
    MeterProcessor p(c.rate);
    EXPECT_EQ(p.window_length(), c.n) << c.rate;
    EXPECT_EQ(p.hop_length(), c.h) << c.rate;
  }
}

// The loudness of one full window of a steady tone at full scale, for calibrating levels.
double full_scale_block(bool both) {
  MeterProcessor p(48000);
  Sine s{48000, 997};
  feed_tone(p, s, 0, 2, both);
  return p.compute_momentary_lufs();
}

TEST(MeterProcessor, EdgeCases) {
  // 997 Hz at full scale: one channel -3.01, both 0.00.
  EXPECT_NEAR(full_scale_block(false), -3.01, 0.005);
  EXPECT_NEAR(full_scale_block(true), 0.00, 0.005);
  const double gain = full_scale_block(true);

  {  // Digital silence: -120 and no integrated value, however long.
    MeterProcessor p(48000);
    EXPECT_EQ(p.compute_momentary_lufs(), -120.0f);
    for (int i = 0; i < 48000 * 10; ++i) p.push_sample(0, 0);
    EXPECT_EQ(p.compute_momentary_lufs(), -120.0f);
    EXPECT_FALSE(p.compute_integrated());
  }
  {  // 11 025 Hz: the first block at the fifth hop (5 510 pairs).
    MeterProcessor p(11025);
    Sine s{11025, 997};
    for (int i = 0; i < 5509; ++i) p.push_sample(s.next(0.5).l, 0.5f);
    EXPECT_EQ(p.gated_blocks(), 0u);
    p.push_sample(0.5f, 0.5f);
    EXPECT_EQ(p.gated_blocks(), 1u);
  }
  {  // Before the window is full the momentary value is the mean over what arrived.
    MeterProcessor p(48000);
    Sine s{48000, 997};
    feed_tone(p, s, -20, 0.2);
    EXPECT_NEAR(p.compute_momentary_lufs(), -20 + gain, 0.05);
  }
  struct Level {
    double block;   // block loudness
    int bin;        // -1: not counted
  } levels[] = {{-20.03, 499}, {-69.99, 0}, {-70.01, -1}, {12.0, 799}};
  for (auto level : levels) {
    MeterProcessor p(48000);
    Sine s{48000, 997};
    feed_tone(p, s, level.block - gain, 3);
    const auto& hist = p.histogram();
    uint32_t total = 0;
    for (auto c : hist) total += c;
    EXPECT_EQ(total, p.gated_blocks());
    if (level.bin < 0) {
      EXPECT_EQ(total, 0u) << level.block;
      EXPECT_FALSE(p.compute_integrated());
    } else {
      // The filters settle within the first block, so every block lands in one bin.
      EXPECT_EQ(hist[level.bin], total) << level.block;
      EXPECT_GT(total, 20u);
    }
  }
  {  // A steady -20.03 integrates to the bin centre -20.05; a restart empties it for one hop.
    MeterProcessor p(48000);
    Sine s{48000, 997};
    feed_tone(p, s, -20.03 - gain, 3);
    ASSERT_TRUE(p.compute_integrated());
    EXPECT_NEAR(*p.compute_integrated(), -20.05, 0.001);
    float momentary = p.compute_momentary_lufs();
    p.restart_integrated();
    EXPECT_FALSE(p.compute_integrated());
    EXPECT_EQ(p.compute_momentary_lufs(), momentary);
    double a = db_amplitude(-20.03 - gain);
    for (uint32_t i = 0; i + 1 < p.hop_length(); ++i) {
      auto q = s.next(a);
      p.push_sample(q.l, q.r);
    }
    EXPECT_FALSE(p.compute_integrated());
    auto q = s.next(a);
    p.push_sample(q.l, q.r);
    ASSERT_TRUE(p.compute_integrated());
    EXPECT_EQ(p.gated_blocks(), 1u);
  }
  {  // The relative gate: 600 blocks at -20.03 and 600 at -40 integrate to -20.05.
    MeterProcessor p(48000);
    Sine s{48000, 997};
    feed_tone(p, s, -20.03 - gain, 600 * 0.1 + 0.3);
    feed_tone(p, s, -40 - gain, 600 * 0.1);
    ASSERT_TRUE(p.compute_integrated());
    EXPECT_NEAR(*p.compute_integrated(), -20.05, 0.02);
  }
}

// Rates whose shelf lies at or above the Nyquist frequency are refused; a power that is not a
// finite number (what the run-away filters give) counts no block.
TEST(MeterProcessor, RatesItServesAndPowersItCannotBin) {
  for (auto [rate, served] : {std::pair{0u, false}, {100u, false}, {3363u, false}, {3364u, true}, {8000u, true}, {48000u, true}})
    EXPECT_EQ(MeterProcessor::serves(rate), served) << rate;
  EXPECT_EQ(MeterProcessor::refusal(100), "Unsupported sample rate 100 Hz: the loudness filters need at least 3364 Hz");

  for (float bad : {NAN, INFINITY}) {
    MeterProcessor p(48000);
    Sine s{48000, 997};
    feed_tone(p, s, -20, 3);
    auto blocks = p.gated_blocks();
    auto before = p.compute_integrated();
    ASSERT_TRUE(before);
    p.push_sample(bad, bad);
    feed_tone(p, s, -20, 1);
    EXPECT_EQ(p.gated_blocks(), blocks) << bad;
    EXPECT_EQ(p.compute_integrated(), before) << bad;
  }
}

// EBU Tech 3341, cases 1 to 5, and a case for the relative gate: 1 kHz stereo at the given dBFS
// for the given seconds.
TEST(MeterProcessor, EbuTech3341) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> segments;  // dBFS, seconds
    double integrated;
    std::optional<double> momentary;
  } cases[] = {
      {"1", {{-23, 20}}, -23, -23},
      {"2", {{-33, 20}}, -33, -33},
      {"3", {{-36, 10}, {-23, 60}, {-36, 10}}, -23, std::nullopt},
      {"4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23, std::nullopt},
      {"5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23, std::nullopt},
      // The quieter half lies 11.5 LU down: inside a gate 10 LU below the mean, outside one 8 below.
      {"between the gates", {{-20, 20}, {-31.5, 20}}, -22.66, std::nullopt},
  };
  for (const auto& c : cases) {
    MeterProcessor p(48000);
    Sine s{48000, 1000};
    for (auto [db, seconds] : c.segments) feed_tone(p, s, db, seconds);
    ASSERT_TRUE(p.compute_integrated()) << c.name;
    EXPECT_NEAR(*p.compute_integrated(), c.integrated, 0.1) << "case " << c.name;
    if (c.momentary) EXPECT_NEAR(p.compute_momentary_lufs(), *c.momentary, 0.1) << "case " << c.name;
  }
}

// Seeded signals with steps: noise, tones, and a stretch below -70.
std::vector<Pair> test_signal(unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0, 1);
  std::vector<Pair> out;
  Sine s{48000, 440.0 + seed * 37};
  struct Step {
    double db, seconds;
    bool tone;
  } steps[] = {{-18, 3}, {-30, 2.5}, {-80, 2}, {-12, 1.7}, {-45, 3}, {-24, 4}};
  for (auto st : steps) {
    double a = db_amplitude(st.db);
    for (size_t i = 0; i < static_cast<size_t>(st.seconds * 48000); ++i) {
      if (st.tone || (seed % 2 && st.db > -40)) {
        auto p = s.next(a);
        out.push_back({p.l, static_cast<float>(p.r * 0.7 + a * 0.1 * noise(rng))});
      } else {
        out.push_back({static_cast<float>(a * 0.3 * noise(rng)), static_cast<float>(a * 0.3 * noise(rng))});
      }
    }
  }
  return out;
}

TEST(MeterProcessor, MatchesLibebur128) {
  for (unsigned seed : {1u, 2u, 3u}) {
    auto signal = test_signal(seed);
    MeterProcessor p(48000);
    ebur128_state* ref = ebur128_init(2, 48000, EBUR128_MODE_M | EBUR128_MODE_I);
    ASSERT_NE(ref, nullptr);
    size_t fed = 0;
    double worst = 0;
    for (size_t at = 0; at < signal.size(); at += 1600) {
      size_t n = std::min<size_t>(1600, signal.size() - at);
      for (size_t i = 0; i < n; ++i) p.push_sample(signal[at + i].l, signal[at + i].r);
      ebur128_add_frames_float(ref, &signal[at].l, n);
      fed += n;
      if (fed < p.window_length()) continue;
      double m = 0;
      ebur128_loudness_momentary(ref, &m);
      if (!std::isfinite(m)) continue;
      worst = std::max(worst, std::fabs(p.compute_momentary_lufs() - m));
    }
    EXPECT_LT(worst, 0.01) << "seed " << seed;
    double integrated = 0;
    ebur128_loudness_global(ref, &integrated);
    ASSERT_TRUE(p.compute_integrated());
    EXPECT_NEAR(*p.compute_integrated(), integrated, 0.06) << "seed " << seed;
    ebur128_destroy(&ref);
  }
}

// ---------------------------------------------------------------- samples and frames

TEST(Samples, ConversionTable) {
  std::vector<Pair> out;
  int16_t i16[] = {-32768, 16384, 0, 32767};
  audio_meter::converter_for(SampleFormat::I16)(i16, 4, 2, out);
  int32_t i32[] = {INT32_MIN, 1 << 30};
  audio_meter::converter_for(SampleFormat::I32)(i32, 2, 2, out);
  uint16_t u16[] = {0, 32768, 49152, 65535};
  audio_meter::converter_for(SampleFormat::U16)(u16, 4, 2, out);
  float f32[] = {1.5f, -0.25f, NAN, -INFINITY};
  audio_meter::converter_for(SampleFormat::F32)(f32, 4, 2, out);
  std::vector<std::pair<float, float>> want = {{-1, 0.5}, {0, 32767 / 32768.0f}, {-1, 0.5}, {-1, 0}, {0.5, 32767 / 32768.0f}, {1.5, -0.25}, {0, 0}};
  ASSERT_EQ(out.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(out[i].l, want[i].first) << i;
    EXPECT_EQ(out[i].r, want[i].second) << i;
  }
  for (auto [format, name] : {std::pair{SampleFormat::I8, "I8"}, {SampleFormat::U8, "U8"}, {SampleFormat::I64, "I64"},
                              {SampleFormat::U32, "U32"}, {SampleFormat::U64, "U64"}, {SampleFormat::F64, "F64"}}) {
    try {
      audio_meter::converter_for(format);
      ADD_FAILURE() << name << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unsupported sample format ") + name);
    }
  }
}

TEST(Samples, FramesAreCutByChannelCount) {
  struct Case {
    std::vector<float> block;
    unsigned channels;
    std::vector<std::pair<float, float>> pairs;
  } cases[] = {
      {{0.1f, 0.2f, 0.3f}, 1, {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}}},                      // mono: both
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6, {{1, 2}, {7, 8}}},                              // six: first two
      {{1, 2, 3, 4, 5}, 2, {{1, 2}, {3, 4}, {5, 5}}},                                             // short last frame
      {{1, 2, 3, 4}, 3, {{1, 2}, {4, 4}}},
  };
  for (const auto& c : cases) {
    std::vector<Pair> out;
    audio_meter::converter_for(SampleFormat::F32)(c.block.data(), c.block.size(), c.channels, out);
    ASSERT_EQ(out.size(), c.pairs.size()) << c.channels;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].l, c.pairs[i].first);
      EXPECT_EQ(out[i].r, c.pairs[i].second);
    }
  }
}

TEST(Samples, BufferDropsBlocksBeyondItsCapacity) {
  audio_meter::SampleBuffer buffer(1000);
  std::vector<Pair> block(400, Pair{0.5f, 0.5f});
  EXPECT_TRUE(buffer.append(block));
  EXPECT_TRUE(buffer.append(block));
  EXPECT_FALSE(buffer.append(block));  // 1200 > 1000
  std::vector<Pair> taken;
  buffer.take(taken);
  EXPECT_EQ(taken.size(), 800u);
  EXPECT_TRUE(buffer.append(block));
  buffer.take(taken);
  EXPECT_EQ(taken.size(), 400u);
}

TEST(Frames, StrideAndScopePoints) {
  struct Case {
    std::vector<size_t> batches;
    size_t stride_of_first;
    std::vector<size_t> positions;  // indices into the concatenated batches
  } cases[] = {
      {{1000}, 15, [] { std::vector<size_t> v; for (size_t i = 0; i < 64; ++i) v.push_back(i * 15); return v; }()},
      {{40, 40}, 1, [] { std::vector<size_t> v; for (size_t i = 0; i < 64; ++i) v.push_back(i); return v; }()},
      {{0}, 1, {}},
      {{1}, 1, {0}},
      {{128}, 2, [] { std::vector<size_t> v; for (size_t i = 0; i < 64; ++i) v.push_back(i * 2); return v; }()},
      {{63}, 1, [] { std::vector<size_t> v; for (size_t i = 0; i < 63; ++i) v.push_back(i); return v; }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(audio_meter::scope_stride(c.batches[0]), c.stride_of_first);
    audio_meter::FrameAccumulator frame;
    size_t at = 0;
    for (size_t m : c.batches) {
      std::vector<Pair> batch;
      for (size_t i = 0; i < m; ++i, ++at) batch.push_back({static_cast<float>(at), -static_cast<float>(at)});
      frame.add(batch);
    }
    ASSERT_EQ(frame.sl.size(), c.positions.size()) << c.batches[0];
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(frame.sl[i], static_cast<float>(c.positions[i]));
      EXPECT_EQ(frame.sr[i], -static_cast<float>(c.positions[i]));
    }
  }
}

TEST(Frames, CorrelationTargetAndSmoothing) {
  auto target = [](auto gen) {
    audio_meter::FrameAccumulator f;
    std::vector<Pair> batch;
    for (int i = 0; i < 480; ++i) batch.push_back(gen(i));
    f.add(batch);
    return f.correlation_target();
  };
  auto sine = [](int i) { return static_cast<float>(std::sin(i * 0.13)); };
  struct Case {
    const char* name;
    float target;
  } cases[] = {
      {"identical", target([&](int i) { return Pair{0.5f * sine(i), 0.5f * sine(i)}; })},
      {"opposite", target([&](int i) { return Pair{0.5f * sine(i), -0.5f * sine(i)}; })},
      {"silent", target([&](int i) { return Pair{0.0009f * sine(i), 0.0009f * sine(i)}; })},
      {"left alone", target([&](int i) { return Pair{0.5f * sine(i), 0}; })},
      {"empty", target([](int) { return Pair{0, 0}; })},
  };
  float want[] = {1, -1, 0, 0, 0};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(cases[i].target, want[i], 1e-4) << cases[i].name;

  float c = audio_meter::correlation_coefficient();
  uint32_t bits;
  std::memcpy(&bits, &c, 4);
  EXPECT_EQ(bits, 0x3DD554E8u);
  EXPECT_NEAR(c, 1 - std::exp(-0.033 / 0.3), 1e-7);
  float prev = 0;
  for (int k = 1; k <= 30; ++k) {
    prev = audio_meter::smooth_correlation(prev, 1);
    EXPECT_NEAR(prev, 1 - std::pow(1 - 0.10416585, k), 1e-5) << k;
  }
}

TEST(Frames, PayloadAndStallTexts) {
  for (auto [seconds, text] : {std::pair{1.0f, "no samples for 1 s"}, {2.4f, "no samples for 2 s"},
                               {2.6f, "no samples for 3 s"}, {61.2f, "no samples for 61 s"}})
    EXPECT_EQ(audio_meter::no_samples_text(seconds), text);

  audio_meter::FrameAccumulator f;
  f.add({{1.7f, -0.1f}, {0.2f, 0.3f}});
  Json live = audio_meter::frame_payload(f, {-6.5f, -7.25f, 0.1f, std::nullopt});
  EXPECT_EQ(live.dump(),
            R"({"l":1.0,"r":0.3,"corr":0.1,"lufs":-6.5,"lufsIntegrated":-7.25,"sl":[1.7,0.2],"sr":[-0.1,0.3],"stalled":null})");
  EXPECT_TRUE(f.sl.empty());
  Json stalled = audio_meter::frame_payload(f, {-6.5f, std::nullopt, 0.5f, "no samples for 1 s"});
  EXPECT_EQ(stalled.dump(),
            R"({"l":0.0,"r":0.0,"corr":0.0,"lufs":-120.0,"lufsIntegrated":null,"sl":[],"sr":[],"stalled":"no samples for 1 s"})");
}

// An error on a capturing stream's thread: a warning fails a PulseAudio stream (its read failed)
// but not an ALSA one, and every other error keeps the layer's own text.
TEST(AudioInput, StreamErrorReasons) {
  using platform::audio::stream_error_reason;
  const std::string gone = "The requested device is no longer available. For example, it has been unplugged.";
  struct Case {
    RtAudio::Api api;
    RtAudioError::Type type;
    const char* text;
    std::optional<std::string> reason;
  } cases[] = {
      {RtAudio::LINUX_PULSE, RtAudioError::WARNING, "RtApiPulse::callbackEvent: audio read error, Connection terminated.", gone},
      {RtAudio::LINUX_ALSA, RtAudioError::WARNING, "RtApiAlsa::callbackEvent: audio read overrun.", std::nullopt},
      {RtAudio::LINUX_ALSA, RtAudioError::DEBUG_WARNING, "RtApiAlsa::callbackEvent: audio read overrun.", std::nullopt},
      {RtAudio::LINUX_ALSA, RtAudioError::INVALID_DEVICE, "device gone", gone},
      {RtAudio::LINUX_ALSA, RtAudioError::SYSTEM_ERROR, "RtApiAlsa::callbackEvent: error preparing device after an overrun, Input/output error.",
       "A backend-specific error has occurred: RtApiAlsa::callbackEvent: error preparing device after an overrun, Input/output error."},
      {RtAudio::LINUX_PULSE, RtAudioError::DRIVER_ERROR, "odd", "A backend-specific error has occurred: odd"},
  };
  for (const auto& c : cases) EXPECT_EQ(stream_error_reason(c.api, c.type, c.text), c.reason) << c.text;
}

TEST(Frames, OnlyAChangedPayloadIsSent) {
  audio_meter::FrameFilter sent;
  auto frame = [](float l, const char* stalled) {
    audio_meter::FrameAccumulator f;
    f.add({{l, l}});
    return audio_meter::frame_payload(f, {-120.0f, std::nullopt, 0.0f, stalled ? std::optional<std::string>(stalled) : std::nullopt});
  };
  struct Case {
    Json payload;
    bool sent;
  };
  for (const auto& [payload, expected] : std::vector<Case>{{frame(0, nullptr), true},
                                                          {frame(0, nullptr), false},
                                                          {frame(0, nullptr), false},
                                                          {frame(0.25f, nullptr), true},
                                                          {frame(0, nullptr), true},
                                                          {frame(0, "no samples for 1 s"), true},
                                                          {frame(0, "no samples for 1 s"), false},
                                                          {frame(0, "no samples for 2 s"), true}})
    EXPECT_EQ(sent.changed(payload), expected) << payload.dump();
}

// ---------------------------------------------------------------- velmorant-meter

std::string build_dir() {
  const char* b = std::getenv("VELMORANT_BUILD");
  return b ? b : "build";
}

struct ToolResult {
  int status;
  std::string out, err;
};

ToolResult run_meter(const std::string& file, const std::filesystem::path& dir) {
  auto err_file = dir / "stderr.txt";
  std::string cmd = "'" + build_dir() + "/velmorant-meter' '" + file + "' 2>'" + err_file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, test::slurp(err_file)};
}

// A WAV file of 32-bit float samples, interleaved, written as they are (not a number included).
void write_float_wav(const std::string& path, uint32_t rate, const std::vector<float>& samples, uint16_t channels = 1) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(samples.size() * 4);
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16), u16(3), u16(channels), u32(rate), u32(rate * 4 * channels), u16(4 * channels), u16(32);
  out << "data";
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST(VelmorantMeter, SoundFiles) {
  test::TempHome home;
  auto dir = home.path();
  struct Case {
    const char* name;
    std::vector<std::string> format;  // sox output options
    int rate, channels;
    double seconds;
    bool integrated;
  } cases[] = {
      {"s16.wav", {"-b", "16"}, 48000, 2, 3, true},
      {"f32.wav", {"-e", "floating-point", "-b", "32"}, 48000, 2, 3, true},
      {"mono.wav", {"-b", "16"}, 48000, 1, 3, true},
      {"cd.wav", {"-b", "16"}, 44100, 2, 3, true},
      {"short.wav", {"-b", "16"}, 48000, 2, 0.2, false},
  };
  for (const auto& c : cases) {
    auto file = (dir / c.name).string();
    std::vector<std::string> argv{"sox", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels)};
    argv.insert(argv.end(), c.format.begin(), c.format.end());
    for (std::string a : {file, std::string("synth"), std::to_string(c.seconds), std::string("sine"), std::string("1000"),
                          std::string("vol"), std::string("0.5")})
      argv.push_back(a);
    ASSERT_EQ(test::run_tool(argv), 0) << c.name;
    auto r = run_meter(file, dir);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    Json out = json::parse(r.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out["momentaryMax"].get<double>(), -6.02, 0.05) << c.name;
    EXPECT_NEAR(out["peakL"].get<double>(), 0.5, 0.001) << c.name;
    EXPECT_NEAR(out["peakR"].get<double>(), 0.5, 0.001) << c.name;
    if (c.integrated) EXPECT_NEAR(out["integrated"].get<double>(), -6.05, 0.06) << c.name;
    else EXPECT_TRUE(out["integrated"].is_null()) << c.name;
  }
  std::ofstream(dir / "notes.wav") << "not a sound file";
  write_float_wav((dir / "slow.wav").string(), 100, std::vector<float>(400, 0.5f));
  for (auto bad : {(dir / "notes.wav").string(), (dir / "missing.wav").string(), (dir / "slow.wav").string()}) {
    auto r = run_meter(bad, dir);
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(run_meter((dir / "slow.wav").string(), dir).err,
            (dir / "slow.wav").string() + ": Unsupported sample rate 100 Hz: the loudness filters need at least 3364 Hz\n");
}

// A 5-s stereo tone at half scale with one sample that is not a finite number reads as the
// clean tone with a silent sample: the same figures.
TEST(VelmorantMeter, NonFiniteSamplesReadAsSilence) {
  test::TempHome home;
  auto dir = home.path();
  auto tone = [](std::optional<float> odd) {
    std::vector<float> v;
    Sine s{48000, 1000};
    for (int i = 0; i < 5 * 48000; ++i) {
      auto p = s.next(0.5);
      v.push_back(p.l), v.push_back(p.r);
    }
    v[2 * 48000] = odd.value_or(0.0f);
    return v;
  };
  write_float_wav((dir / "clean.wav").string(), 48000, tone(std::nullopt), 2);
  auto clean = run_meter((dir / "clean.wav").string(), dir);
  ASSERT_EQ(clean.status, 0) << clean.err;
  for (auto [name, odd] : {std::pair{"nan.wav", NAN}, {"inf.wav", INFINITY}, {"-inf.wav", -INFINITY}}) {
    write_float_wav((dir / name).string(), 48000, tone(odd), 2);
    auto r = run_meter((dir / name).string(), dir);
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, clean.out) << name;
  }
  Json figures = json::parse(clean.out);
  EXPECT_NEAR(figures["integrated"].get<double>(), -6.05, 0.06);
  EXPECT_NEAR(figures["peakL"].get<double>(), 0.5, 0.001);
}

// ---------------------------------------------------------------- capture worker

int levelmeter_threads() { return static_cast<int>(test::threads_named("levelmeter")); }

// The server comes first, so that the program's meters end before it does.
struct WithPulse {
  test::PulseServer pulse;
};

class LevelmeterTest : public WithPulse, public test::ProgramTest {
 protected:
  void SetUp() override { ASSERT_TRUE(pulse.running()) << "pulseaudio did not start"; }

  // The frames of a meter emitted after the first `since` events.
  std::vector<Json> frames(const std::string& id, size_t since = 0) {
    std::vector<Json> out;
    auto events = fake.events();
    for (size_t i = since; i < events.size(); ++i)
      if (events[i].first == audio_meter::EVENT_PREFIX + id) out.push_back(events[i].second);
    return out;
  }
  // Lets the program run (and deliver its events) for a while; returns the event count before.
  size_t run_for(int ms) {
    size_t before = fake.events().size();
    fake.pump_until([] { return false; }, ms);
    return before;
  }
  // Waits until a frame of the meter satisfies pred; returns it (null when none did in time).
  Json wait_frame(const std::string& id, const std::function<bool(const Json&)>& pred, int ms = 5000) {
    size_t since = fake.events().size();
    Json found;
    fake.pump_until(
        [&] {
          for (auto& f : frames(id, since))
            if (pred(f)) return found = f, true;
          return false;
        },
        ms);
    return found;
  }
  audio_meter::LevelmeterState& state() { return *program.app.levelmeter; }

  // A command call in flight, answered on whatever thread the command ends on.
  struct InFlight {
    std::mutex lock;
    std::optional<std::pair<bool, Json>> answer;
    std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now(), answered;
    bool done() {
      std::lock_guard<std::mutex> g(lock);
      return answer.has_value();
    }
    double seconds() {
      std::lock_guard<std::mutex> g(lock);
      return std::chrono::duration<double>(answered - sent).count();
    }
  };
  std::shared_ptr<InFlight> send(const std::string& name, Json args) {
    auto call = std::make_shared<InFlight>();
    auto answer = [call](bool good, Json v) {
      std::lock_guard<std::mutex> g(call->lock);
      call->answer = std::make_pair(good, std::move(v));
      call->answered = std::chrono::steady_clock::now();
    };
    shell::Call c{name, std::move(args), "main", "main", {}};
    c.resolver.resolve = [answer](Json v) { answer(true, std::move(v)); };
    c.resolver.reject = [answer](std::string e) { answer(false, Json(e)); };
    EXPECT_TRUE(fake.handlers.command(std::move(c))) << name;
    return call;
  }
  // Runs the main loop until every call is answered or the time runs out.
  bool answered(const std::vector<std::shared_ptr<InFlight>>& calls, int ms) {
    return fake.pump_until([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->done(); }); }, ms);
  }
  // Runs what the meters posted to the main loop until now, so that their frames are all delivered.
  void drain() {
    bool reached = false;
    fake.run_on_main([&] { reached = true; });
    ASSERT_TRUE(fake.pump_until([&] { return reached; }));
  }
};

// The threads that the level meter leaves to end by themselves: an open, a close or a listing
// that waits for the audio server.
int helper_threads() {
  return static_cast<int>(test::threads_named("audio open") + test::threads_named("audio close") +
                          test::threads_named("audio devices"));
}

TEST_F(LevelmeterTest, DefaultInputMetersATone) {
  auto player = pulse.play(pulse.tone(30, 0.5));
  EXPECT_EQ(ok("start_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
  EXPECT_EQ(levelmeter_threads(), 1);
  // The null sink's monitor needs about two seconds; then the 400-ms window and the smoothed
  // correlation settle on the tone. A busy machine delivers it unevenly, with frames that hold
  // no samples in between (which pull the correlation towards 0): the settled frame is waited for.
  auto settled = [](const Json& f) {
    return std::fabs(f["l"].get<double>() - 0.5) < 0.01 && std::fabs(f["r"].get<double>() - 0.5) < 0.01 &&
           f["corr"].get<double>() > 0.95 && std::fabs(f["lufs"].get<double>() + 6) < 0.2 && f["lufsIntegrated"].is_number() &&
           std::fabs(f["lufsIntegrated"].get<double>() + 6) < 0.2;
  };
  const Json last = wait_frame("w1", settled, 30000);
  auto all = frames("w1");
  ASSERT_FALSE(last.is_null()) << "no frame with the tone's figures; the last: " << (all.empty() ? "none" : all.back().dump());
  std::vector<std::string> keys;
  for (auto& [k, v] : last.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"l", "r", "corr", "lufs", "lufsIntegrated", "sl", "sr", "stalled"}));
  EXPECT_TRUE(last["stalled"].is_null());
  EXPECT_GT(last["sl"].size(), 0u);
  EXPECT_LE(last["sl"].size(), 64u);
  EXPECT_EQ(last["sl"].size(), last["sr"].size());
  EXPECT_EQ(last["sl"], last["sr"]);
  // 25 to 30 frames a second; a busy machine wakes the meter late and holds some back.
  size_t since = run_for(2000);
  auto got = frames("w1", since);
  EXPECT_GE(got.size(), 36u);
  EXPECT_LE(got.size(), 62u);

  // A reset empties the integrated value for a hop; the momentary one goes on. The frames of
  // that hop may come while the reset is still answered.
  size_t reset_at = fake.events().size();
  EXPECT_EQ(ok("reset_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
  Json after;
  fake.pump_until(
      [&] {
        for (auto& f : frames("w1", reset_at))
          if (f["lufsIntegrated"].is_null()) return after = f, true;
        return false;
      },
      5000);
  ASSERT_FALSE(after.is_null()) << "no frame without an integrated value after the reset";
  // Not restarted: a window emptied by the reset would read 6 LU lower or more.
  EXPECT_NEAR(after["lufs"].get<double>(), -6.0, 1.0);
  EXPECT_FALSE(wait_frame("w1", [](const Json& f) { return f["lufsIntegrated"].is_number(); }, 5000).is_null());

  EXPECT_EQ(ok("stop_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
  EXPECT_EQ(levelmeter_threads(), 0);
  EXPECT_FALSE(state().has_worker("w1"));
  size_t stopped = fake.events().size();
  drain();
  EXPECT_LE(frames("w1", stopped).size(), 1u);  // at most one posted before the stop
}

TEST_F(LevelmeterTest, DeviceNamesAndTheDefault) {
  ASSERT_TRUE(pulse.pactl({"load-module", "module-null-sink", "sink_name=second", "rate=44100",
                           "sink_properties=device.description=SecondSink"}));
  EXPECT_EQ(ok("list_audio_inputs"), json::parse(R"([{"name":"Monitor of TestSink","default":true},)"
                                                 R"({"name":"Monitor of SecondSink","default":false}])"));
  // Missing, null, empty and blank names all open the default input.
  for (Json args : {Json{{"widgetId", "d"}}, Json{{"widgetId", "d"}, {"device", nullptr}}, Json{{"widgetId", "d"}, {"device", ""}},
                    Json{{"widgetId", "d"}, {"device", " \t\u3000"}}})
    EXPECT_EQ(ok("start_levelmeter", args), Json(nullptr)) << args.dump();
  EXPECT_EQ(levelmeter_threads(), 1);  // each start replaced the one before
  ok("stop_levelmeter", {{"widgetId", "d"}});

  EXPECT_EQ(err("start_levelmeter", {{"widgetId", "x"}, {"device", "Monitor of SecondSink "}}),
            "Input device 'Monitor of SecondSink ' not found");
  EXPECT_EQ(err("start_levelmeter", {{"widgetId", "x"}, {"device", "TestSink"}}), "Input device 'TestSink' not found");
  EXPECT_FALSE(state().has_worker("x"));

  auto player = pulse.play(pulse.tone(30, 0.5, 44100), "second");
  ok("start_levelmeter", {{"widgetId", "named"}, {"device", "Monitor of SecondSink"}});
  ok("start_levelmeter", {{"widgetId", "default"}, {"device", nullptr}});
  run_for(2000);
  size_t since = run_for(1000);
  auto named = frames("named", since), def = frames("default", since);
  ASSERT_GE(named.size(), 20u);
  // The default input is silent: its frames hardly ever change, and an unchanged one is not
  // sent (an input that delivers unevenly now and then gives a frame fewer scope points).
  EXPECT_LT(def.size() * 4, named.size());
  def = frames("default");
  ASSERT_FALSE(def.empty());
  EXPECT_NEAR(named.back()["l"].get<double>(), 0.5, 0.01);
  EXPECT_NEAR(named.back()["lufs"].get<double>(), -6.0, 0.2);
  EXPECT_LT(def.back()["l"].get<double>(), 0.001);
  EXPECT_EQ(def.back()["lufs"].get<double>(), -120.0);
  EXPECT_EQ(levelmeter_threads(), 2);
}

TEST_F(LevelmeterTest, OverlappingStartsAndStopsWhileOpening) {
  std::vector<std::string> lines;
  std::mutex lines_lock;
  log::set_sink([&](log::Level, const std::string&, const std::string& m) {
    std::lock_guard<std::mutex> g(lines_lock);
    lines.push_back(m);
  });
  // A paused server holds every open until it goes on.
  kill(pulse.pid(), SIGSTOP);
  // A start's thread exists once it has claimed its epoch.
  auto first = std::async(std::launch::async, [&] { state().start("w1", std::nullopt, fake); });
  ASSERT_TRUE(fake.pump_until([] { return levelmeter_threads() == 1; }));
  auto second = std::async(std::launch::async, [&] { state().start("w1", std::nullopt, fake); });
  ASSERT_TRUE(fake.pump_until([] { return levelmeter_threads() == 2; }));
  kill(pulse.pid(), SIGCONT);
  EXPECT_NO_THROW(first.get());
  EXPECT_NO_THROW(second.get());
  EXPECT_TRUE(state().has_worker("w1"));
  EXPECT_EQ(levelmeter_threads(), 1);

  kill(pulse.pid(), SIGSTOP);
  auto opening = std::async(std::launch::async, [&] { state().start("w2", std::nullopt, fake); });
  ASSERT_TRUE(fake.pump_until([] { return levelmeter_threads() == 2; }));
  state().stop("w2");
  kill(pulse.pid(), SIGCONT);
  EXPECT_NO_THROW(opening.get());
  EXPECT_FALSE(state().has_worker("w2"));
  EXPECT_EQ(levelmeter_threads(), 1);
  log::set_sink(nullptr);
  int superseded = 0;
  for (const auto& l : lines) superseded += l.find("start superseded while the device was opening") != std::string::npos;
  EXPECT_EQ(superseded, 2);

  // Stop and reset of an identifier without a meter change nothing; stop still counts.
  EXPECT_EQ(ok("stop_levelmeter", {{"widgetId", "none"}}), Json(nullptr));
  EXPECT_EQ(ok("reset_levelmeter", {{"widgetId", "none"}}), Json(nullptr));
  EXPECT_EQ(state().claim_epoch("none"), 2u);
  EXPECT_EQ(err("start_levelmeter", Json::object()),
            "invalid args `widgetId` for command `start_levelmeter`: command start_levelmeter missing required key widgetId");
}

// A start whose open hangs is given up on after its limit. The interface tries again; each try
// while the server still stands waits for the open given up on, so that no thread piles up.
TEST_F(LevelmeterTest, AStartThatHangsIsGivenUp) {
  kill(pulse.pid(), SIGSTOP);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(err("start_levelmeter", {{"widgetId", "w1"}}), "the audio input did not open within 5 s") << attempt;
    auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, std::chrono::seconds(5)) << attempt;
    EXPECT_LT(waited, std::chrono::seconds(7)) << attempt;
    EXPECT_FALSE(state().has_worker("w1"));
    EXPECT_EQ(levelmeter_threads(), 1) << attempt;
  }
  kill(pulse.pid(), SIGCONT);
  // The abandoned open ends by itself once the server answers.
  EXPECT_TRUE(fake.pump_until([] { return levelmeter_threads() == 0; }, 5000));
  EXPECT_EQ(ok("start_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
}

// The waits below are for the audio server (its null sink's monitor takes about two seconds to
// deliver, a suspend or an unload some time to take effect); what the meter promises is what
// each frame holds and that a stall shows after a second without samples.
TEST_F(LevelmeterTest, StallsAndADeviceThatGoes) {
  auto player = pulse.play(pulse.tone(60, 0.5));
  ok("start_levelmeter", {{"widgetId", "w1"}});
  ASSERT_FALSE(wait_frame("w1", [](const Json& f) { return f["l"].get<double>() > 0.4 && f["lufsIntegrated"].is_number(); }, 20000)
                   .is_null());
  // Before the tone came, the meter may have stalled already: only the frames from here count.
  size_t suspended = fake.events().size();
  ASSERT_TRUE(pulse.pactl({"suspend-sink", "test", "1"}));
  Json one = wait_frame("w1", [](const Json& f) { return f["stalled"].is_string(); }, 10000);
  ASSERT_FALSE(one.is_null());
  EXPECT_EQ(one, json::parse(R"({"l":0.0,"r":0.0,"corr":0.0,"lufs":-120.0,"lufsIntegrated":)" +
                             one["lufsIntegrated"].dump() + R"(,"sl":[],"sr":[],"stalled":"no samples for 1 s"})"));
  EXPECT_TRUE(one["lufsIntegrated"].is_number());
  EXPECT_FALSE(wait_frame("w1", [](const Json& f) { return f["stalled"] == "no samples for 2 s"; }, 10000).is_null());
  // Between the two the frames stood still: none was sent.
  auto stalls = frames("w1", suspended);
  auto at = [&](const char* text) { return std::find_if(stalls.begin(), stalls.end(), [&](const Json& f) { return f["stalled"] == text; }); };
  EXPECT_EQ(at("no samples for 2 s") - at("no samples for 1 s"), 1);
  ASSERT_TRUE(pulse.pactl({"suspend-sink", "test", "0"}));
  EXPECT_FALSE(wait_frame("w1", [](const Json& f) { return f["stalled"].is_null() && f["l"].get<double>() > 0.4; }, 20000).is_null());

  // The sink goes: the stream dies with it and the meter reports the device gone.
  player.stop();
  long before = test::status_kib("VmRSS");
  ASSERT_TRUE(pulse.pactl({"unload-module", "module-null-sink"}));
  Json gone = wait_frame("w1", [](const Json& f) { return f["stalled"].is_string(); }, 10000);
  ASSERT_FALSE(gone.is_null());
  EXPECT_EQ(gone["stalled"], "The requested device is no longer available. For example, it has been unplugged.");
  run_for(2000);
  EXPECT_LT(test::status_kib("VmRSS") - before, 20 * 1024) << "memory grew after the device went";
  EXPECT_EQ(frames("w1").back()["stalled"], gone["stalled"]);
  EXPECT_EQ(ok("stop_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
  EXPECT_EQ(levelmeter_threads(), 0);
}

// A paused server (SIGSTOP) holds no command: stops end at once and keep no worker, a start that
// replaces a meter and the device list give up within their limits, and what waits for the
// server ends by itself once it goes on.
TEST_F(LevelmeterTest, AStalledServerHoldsNoCommand) {
  std::vector<std::string> ids;
  for (int i = 0; i < 9; ++i) {
    ids.push_back("w" + std::to_string(i));
    ASSERT_EQ(ok("start_levelmeter", {{"widgetId", ids.back()}}), Json(nullptr));
  }
  auto notes = (home.path() / "n.html").string();
  std::ofstream(notes) << "<p>kept</p>";
  kill(pulse.pid(), SIGSTOP);
  std::vector<std::shared_ptr<InFlight>> stops;
  for (int i = 0; i < 8; ++i) stops.push_back(send("stop_levelmeter", {{"widgetId", ids[i]}}));
  auto read = send("notes_read", {{"path", notes}});
  bool quick = answered(stops, 2000) && answered({read}, 1000);
  auto replacing = send("start_levelmeter", {{"widgetId", "w8"}});
  auto listing = send("list_audio_inputs", Json::object());
  bool bounded = answered({replacing, listing}, 8000);
  kill(pulse.pid(), SIGCONT);
  ASSERT_TRUE(quick) << "a stop or notes_read waited for the paused server";
  for (auto& stop : stops) EXPECT_LT(stop->seconds(), 1.0);
  EXPECT_EQ(read->answer->second, "<p>kept</p>");
  ASSERT_TRUE(bounded) << "a start or the device list waited for the paused server";
  EXPECT_EQ(*replacing->answer, std::make_pair(false, Json("the audio input did not open within 5 s")));
  EXPECT_LT(replacing->seconds(), 5.5);
  EXPECT_EQ(*listing->answer, std::make_pair(true, Json::array()));
  EXPECT_LT(listing->seconds(), 5.5);
  for (const auto& id : ids) EXPECT_FALSE(state().has_worker(id)) << id;

  EXPECT_TRUE(fake.pump_until([] { return levelmeter_threads() == 0 && helper_threads() == 0; }, 5000))
      << levelmeter_threads() << " meter and " << helper_threads() << " helper threads left";
  EXPECT_EQ(ok("start_levelmeter", {{"widgetId", "w8"}}), Json(nullptr));
  EXPECT_EQ(ok("list_audio_inputs"), json::parse(R"([{"name":"Monitor of TestSink","default":true}])"));
}

// A server that is killed and started again: the meter shows the device gone, the list holds
// nothing while there is no server, and capture resumes by itself once the device is back.
TEST_F(LevelmeterTest, TheMeterComesBackWithItsServer) {
  // The stream error is logged on the audio thread: a log line that fails must not end the process.
  log::set_sink([](log::Level, const std::string&, const std::string& m) {
    if (m.find("audio input error") != std::string::npos) throw std::runtime_error("the log is full");
  });
  auto tone = pulse.tone(60, 0.5);
  auto player = pulse.play(tone);
  ok("start_levelmeter", {{"widgetId", "w1"}});
  ASSERT_FALSE(wait_frame("w1", [](const Json& f) { return f["l"].get<double>() > 0.4; }).is_null());
  pulse.kill_now();
  Json gone = wait_frame("w1", [](const Json& f) { return f["stalled"].is_string(); }, 3000);
  ASSERT_FALSE(gone.is_null());
  EXPECT_EQ(gone["stalled"], "The requested device is no longer available. For example, it has been unplugged.");
  EXPECT_EQ(ok("list_audio_inputs"), Json::array());

  ASSERT_TRUE(pulse.start());
  auto again = pulse.play(tone);
  // Back, and metering the tone once the window holds it again.
  Json back = wait_frame(
      "w1",
      [](const Json& f) {
        return f["stalled"].is_null() && f["l"].get<double>() > 0.4 && std::fabs(f["lufs"].get<double>() + 6) < 0.3;
      },
      10000);
  log::set_sink(nullptr);
  ASSERT_FALSE(back.is_null()) << "the meter did not come back";
  EXPECT_TRUE(state().has_worker("w1"));
  EXPECT_EQ(ok("list_audio_inputs"), json::parse(R"([{"name":"Monitor of TestSink","default":true}])"));
  EXPECT_EQ(ok("stop_levelmeter", {{"widgetId", "w1"}}), Json(nullptr));
  EXPECT_EQ(levelmeter_threads(), 0);
}

// Without any audio server: no default input, and an empty list. RtAudio keeps the device list
// of its last enumeration that reached a server for the whole process, so this needs a process
// that has reached none (ctest runs every test in its own).
TEST(Levelmeter, NoAudioServer) {
  test::TempHome home;
  auto run = home.path() / "no-pulse";
  std::filesystem::create_directories(run);
  const char* old = std::getenv("PULSE_RUNTIME_PATH");
  std::string saved = old ? old : "";
  setenv("PULSE_RUNTIME_PATH", run.c_str(), 1);
  {
    shell::FakeShell fake;
    Program program(fake);
    fake.run(shell::AppConfig{}, program.handlers());
    EXPECT_EQ(fake.invoke("start_levelmeter", {{"widgetId", "w1"}}), std::make_pair(false, Json("No default input device found")));
    EXPECT_EQ(fake.invoke("list_audio_inputs", Json::object()), std::make_pair(true, Json::array()));
    EXPECT_EQ(levelmeter_threads(), 0);
  }
  if (old) setenv("PULSE_RUNTIME_PATH", saved.c_str(), 1);
  else unsetenv("PULSE_RUNTIME_PATH");
}

}  // namespace
}  // namespace velmorant
