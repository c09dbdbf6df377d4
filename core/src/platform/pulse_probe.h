// Whether a PulseAudio server answers, and whether it names a default sink and source. RtAudio
// lists PulseAudio devices only with both named (without one it fails inside), and keeps the
// list of the last server that answered when none does.
#pragma once

#include <chrono>

namespace velmorant::platform::audio {

enum class PulseServer { Absent, WithoutDefaults, Ready };

// Connects without starting a server; a server that does not answer within `limit` is absent.
PulseServer probe_pulse(std::chrono::milliseconds limit = std::chrono::seconds(2));

}  // namespace velmorant::platform::audio
