// Watching one folder (not its subfolders) for files that appear, change or go, on inotify. Each
// watcher has a thread of its own that waits in poll() on the inotify descriptor and on an
// eventfd that stops it. A folder that is deleted or moved away (as sync and deploy tools replace
// folders) ends its inotify watch: the watcher reports that, looks for a folder at the same path
// every 250 ms, and watches it once it is there.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmorant::platform {

enum class ChangeKind {
  Created,   // IN_CREATE, IN_MOVED_TO; the folder itself watched again after it went away
  Modified,  // IN_MODIFY, IN_CLOSE_WRITE
  Removed,   // IN_DELETE, IN_MOVED_FROM; the folder itself deleted, moved away or unmounted
  Other,     // a lost-events notice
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
  // The batch read from inotify, as events of the current watch.
  std::vector<DirEvent> parse(const char* buf, size_t len);
  // Adds the watch of the folder; on failure (errno set) schedules the next try.
  bool watch_again();

  Callback callback_;
  int inotify_ = -1;
  int stop_ = -1;
  std::string folder_;
  int watch_ = -1;                // the folder's watch; -1 while the folder is gone
  Clock::time_point retry_at_{};  // when to look for the folder again
  std::thread thread_;
};

}  // namespace velmorant::platform
