/*
 * Turns raw interleaved device samples into stereo float pairs and holds them until the meter
 * takes them. converter_for picks the conversion for a format once, and SampleBuffer passes the
 * pairs on under a lock.
 */
#include "audio_meter/samples.h"

#include <cmath>
#include <cstdint>

#include "lib/error.h"

namespace velmorant::audio_meter {
namespace {

template <typename T, float (*F)(T)>
void convert(const void* samples, size_t count, unsigned channels, std::vector<Pair>& out) {
  const T* s = static_cast<const T*>(samples);
  if (channels == 0) channels = 1;
  // count is in single values, not frames. With four channels the step is 4 and only the first two
  // are used; mono, or a last frame cut after its first value, repeats the left value.
  for (size_t i = 0; i < count; i += channels) {
    float l = F(s[i]);
    float r = i + 1 < count && channels > 1 ? F(s[i + 1]) : l;
    out.push_back({l, r});
  }
}

float from_i16(int16_t x) { return static_cast<float>(x) * (1.0f / 32768.0f); }
float from_i32(int32_t x) { return static_cast<float>(x) * (1.0f / 2147483648.0f); }
// Unsigned silence sits at 32768, so 0 maps to -1 and 32768 to 0.
float from_u16(uint16_t x) { return static_cast<float>(static_cast<int>(x) - 32768) * (1.0f / 32768.0f); }
float from_f32(float x) { return finite_or_silence(x); }

}  // namespace

Converter converter_for(platform::audio::SampleFormat format) {
  using platform::audio::SampleFormat;
  switch (format) {
    case SampleFormat::I16: return convert<int16_t, from_i16>;
    case SampleFormat::I32: return convert<int32_t, from_i32>;
    case SampleFormat::U16: return convert<uint16_t, from_u16>;
    case SampleFormat::F32: return convert<float, from_f32>;
    default: throw Error(std::string("Unsupported sample format ") + platform::audio::format_name(format));
  }
}

bool SampleBuffer::append(const std::vector<Pair>& block) {
  auto g = lock_.lock();
  // A block that does not fit is refused whole, never split.
  if (g.poisoned() || pairs_.size() + block.size() > capacity_) return false;
  pairs_.insert(pairs_.end(), block.begin(), block.end());
  return true;
}

void SampleBuffer::take(std::vector<Pair>& out) {
  out.clear();
  auto g = lock_.lock();
  pairs_.swap(out);
}

}  // namespace velmorant::audio_meter
