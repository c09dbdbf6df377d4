/*
 * Starts a sound server as a daemon in a temporary folder and steers clients to it through two
 * environment variables of this process. The constructor prepares the folders and the script, sets
 * the variables and then calls start(), which relies on all of them. kill_now() clears the way for
 * another start(), as script and folders stay. The daemon's life is followed through its pid file
 * and /proc.
 */
#include "support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace velmorant::test {
namespace {

// Running, and not a zombie left for an init that does not reap.
bool alive(pid_t pid) {
  // Signal 0 sends nothing and only tests whether the process can be signalled.
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold a ")" itself, so the last one counts; in "42 (x) Z 1" it is
  // at index 5 and the state at 7. A line that can't be read counts as alive.
  auto end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'Z';
}

}  // namespace

PulseServer::PulseServer() {
  char pattern[] = "/tmp/velmorant-pulse-XXXXXX";
  dir_ = mkdtemp(pattern);
  std::filesystem::create_directories(dir_ / "run");
  std::filesystem::create_directories(dir_ / "state");
  // Only the native protocol and one null sink: with the stock script a sink that goes away
  // would hand its streams to a fallback instead of ending them.
  std::ofstream(dir_ / "test.pa") << "load-module module-native-protocol-unix\n"
                                     "load-module module-null-sink sink_name=test rate=48000 "
                                     "sink_properties=device.description=TestSink\n"
                                     "set-default-sink test\n";
  for (auto [key, value] : {std::pair<const char*, std::filesystem::path>{"PULSE_RUNTIME_PATH", dir_ / "run"},
                            {"PULSE_STATE_PATH", dir_ / "state"}}) {
    const char* old = std::getenv(key);
    // Unset is saved as an empty string, which the destructor turns back into unset.
    saved_env_.emplace_back(key, old ? old : "");
    setenv(key, value.c_str(), 1);
  }
  start();
}

bool PulseServer::start() {
  run_tool({"pulseaudio", "-D", "-n", "-F", (dir_ / "test.pa").string(), "--exit-idle-time=-1", "--system=false"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream pid_file(dir_ / "run" / "pid");
    pid_t pid = 0;
    // A pid file alone does not prove a usable server: the process must live and the socket that
    // clients connect to must exist.
    if (pid_file >> pid && alive(pid) && std::filesystem::exists(dir_ / "run" / "native")) {
      pid_ = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void PulseServer::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Waits at most 250 x 20 ms = 5 seconds.
  for (int i = 0; i < 250 && alive(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pid_ = -1;
  // What a killed server leaves behind would be taken for a running one.
  std::error_code ec;
  std::filesystem::remove(dir_ / "run" / "pid", ec);
  std::filesystem::remove(dir_ / "run" / "native", ec);
}

PulseServer::~PulseServer() {
  if (pid_ > 0) {
    // A stopped process would not act on SIGTERM until continued, so SIGCONT goes along with it.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 250 && alive(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (alive(pid_)) kill(pid_, SIGKILL);
  }
  for (const auto& [key, value] : saved_env_) {
    if (value.empty()) unsetenv(key.c_str());
    else setenv(key.c_str(), value.c_str(), 1);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PulseServer::tone(double seconds, double amplitude, int rate, int channels) {
  // The name holds only rate and channels, so a second tone with the same two replaces the first
  // (tone-48000-2.wav by default).
  auto file = (dir_ / ("tone-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav")).string();
  run_tool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), file, "synth", std::to_string(seconds),
            "sine", "1000", "vol", std::to_string(amplitude)});
  return file;
}

bool PulseServer::pactl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_tool(argv) == 0;
}

Child PulseServer::play(const std::string& file, const std::string& sink) {
  return Child({"paplay", "--latency-msec=400", "-d", sink, file});
}

}  // namespace velmorant::test
