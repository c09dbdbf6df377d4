// The single-instance guard: the first process listens on an abstract Unix socket named after the
// application, its user and the display; a later launch hands its arguments and folder over, waits
// a bounded time for the acknowledgement, and ends.
//
// The first process reads each hand-over on a thread of its own ("single-instance"), with a
// deadline and a size limit, so that a slow or stalled launch never holds up its caller.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmorant::platform {

class SingleInstance {
 public:
  // Called on the guard's own thread for each hand-over.
  using Handover = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // How long a later launch waits for the running instance to take its hand-over.
  static constexpr std::chrono::milliseconds HANDOVER_WAIT{5000};
  // How long the running instance reads one hand-over, and how much of it.
  static constexpr std::chrono::milliseconds READ_WAIT{2000};
  static constexpr size_t READ_LIMIT = 1 << 20;

  enum class Outcome {
    First,       // no instance runs: this process is the one (guard set when it could listen)
    HandedOver,  // the running instance acknowledged the hand-over
    NoAnswer,    // an instance runs but did not acknowledge within the wait
  };
  struct Claim {
    Outcome outcome;
    std::unique_ptr<SingleInstance> guard;
  };

  static Claim claim(const std::string& identifier, Handover on_handover,
                     std::chrono::milliseconds wait = HANDOVER_WAIT);

  // The abstract socket name (without its leading NUL) for this user and display.
  static std::string socket_name(const std::string& identifier);

  ~SingleInstance();  // stops listening
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  SingleInstance(int listen_fd, int wake_fd, Handover on_handover);
  void serve();
  void take(int conn);

  int listen_fd_;
  int wake_fd_;  // an eventfd that ends serve()
  Handover handover_;
  std::thread thread_;
};

}  // namespace velmorant::platform
