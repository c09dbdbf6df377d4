// The one message from a new capture thread to the start that waits for it: success or an
// error text. The waiting side may give up; the thread then learns it when it sends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmorant::audio_meter {

class Handshake {
 public:
  enum class Outcome { Success, Failed, Closed, TimedOut };

  // Thread side: false when nobody waits any more.
  bool send(std::optional<std::string> error);
  // Thread side, when it ends: a thread that never sent closes the channel.
  void close();
  // Start side: waits until `until`; after TimedOut the channel is abandoned.
  Outcome wait(std::chrono::steady_clock::time_point until, std::string& error);
  // Whether the thread has ended by `until`: an abandoned open that still waits for the audio
  // server holds on to its device until then.
  bool wait_closed(std::chrono::steady_clock::time_point until);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<std::optional<std::string>> message_;
  bool closed_ = false, abandoned_ = false;
};

// Closes the channel when the thread body ends, however it ends.
struct HandshakeSender {
  std::shared_ptr<Handshake> channel;
  ~HandshakeSender() { channel->close(); }
};

}  // namespace velmorant::audio_meter
