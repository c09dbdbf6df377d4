// A private PulseAudio server for one test: its own runtime and state folders, a null sink
// "test" (description "TestSink") as the default, reached by this process and the tools it
// starts through PULSE_RUNTIME_PATH. Stopped and removed at the end of the test; it can be
// killed and started again in between.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tools.h"

namespace velmorant::test {

class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Kills the server at once (SIGKILL), as a crash would; start() brings up a new one in the
  // same folders, with the same sink, and answers whether it came up.
  void kill_now();
  bool start();
  pid_t pid() const { return pid_; }
  const std::filesystem::path& dir() const { return dir_; }
  // A stereo sine tone file made with sox: seconds long, at the amplitude, at the rate.
  std::string tone(double seconds, double amplitude, int rate = 48000, int channels = 2);
  // pactl with the arguments; true when it succeeded.
  bool pactl(const std::vector<std::string>& args);
  // Plays a file into a sink in the background, with room in its buffer for a busy machine.
  Child play(const std::string& file, const std::string& sink = "test");

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

}  // namespace velmorant::test
