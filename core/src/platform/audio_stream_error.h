// What an error that RtAudio reports on a capturing stream's own thread means for the meter.
#pragma once

#include <rtaudio/RtAudio.h>

#include <optional>
#include <string>

namespace velmorant::platform::audio {

// The reason to show for it, the stream then counting as failed (it delivers nothing more); none
// for a warning that the stream goes on after. PulseAudio reports a read that failed (its server
// or the source gone) as a warning and hands the last block again and again, so under PulseAudio
// every warning of the stream's thread is the device gone; under ALSA a warning (an overrun, a
// read retried) is only that.
std::optional<std::string> stream_error_reason(RtAudio::Api api, RtAudioError::Type type, const std::string& text);

}  // namespace velmorant::platform::audio
