// The level-meter benchmark's yardstick for the audio library: the default input captured through
// the level meter's own audio layer (RtAudio over PulseAudio, the same blocks of 20 ms), every
// block thrown away as it comes. Nothing else runs, so its CPU is what the library and its audio
// server's client threads spend to deliver the input. It captures until it is killed.
//   velmorant-audio-floor
#include <unistd.h>

#include <cstdio>

#include "lib/error.h"
#include "platform/audio_input.h"

int main() {
  namespace audio = velmorant::platform::audio;
  try {
    audio::AudioHost host;
    auto device = host.default_input();
    if (!device) {
      std::fprintf(stderr, "velmorant-audio-floor: no default input device\n");
      return 1;
    }
    auto stream = host.open_input(*device, audio::AudioHost::default_input_config(*device),
                                  [](const void*, size_t) { return true; }, [](const std::string&, const std::string&) {});
    stream->start();
    for (;;) pause();
  } catch (const velmorant::Error& e) {
    std::fprintf(stderr, "velmorant-audio-floor: %s\n", e.what());
    return 1;
  }
}
