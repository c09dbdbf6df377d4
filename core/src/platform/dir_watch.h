// Watching one folder (not its subfolders) for files that appear, change or go, on inotify. Each
// watcher has a thread of its own that waits in poll() on the inotify descriptor and on an
// eventfd that stops it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmorant::platform {

enum class ChangeKind {
  Created,   // IN_CREATE, IN_MOVED_TO
  Modified,  // IN_MODIFY, IN_CLOSE_WRITE
  Removed,   // IN_DELETE, IN_MOVED_FROM
  Other,     // events of the folder itself, a lost-events notice
};

struct DirEvent {
  ChangeKind kind = ChangeKind::Other;
  std::string name;  // the file's name in the folder, as bytes; empty for the folder itself
};

class DirWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs on the watcher's thread with each batch of events read at once, and with an empty batch
  // when the time it last asked for has come. Answers when it wants to be called next without
  // events, or nothing.
  using Callback = std::function<std::optional<Clock::time_point>(const std::vector<DirEvent>& batch)>;

  // Creates the inotify instance; throws Error with the system's reason.
  explicit DirWatcher(Callback callback);
  // Stops the thread, waits for it and closes the descriptors.
  ~DirWatcher();
  DirWatcher(const DirWatcher&) = delete;
  DirWatcher& operator=(const DirWatcher&) = delete;

  // Watches the folder and starts the thread; once only. Throws Error with the system's reason.
  void watch(const std::string& folder);

 private:
  void run();

  Callback callback_;
  int inotify_ = -1;
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace velmorant::platform
