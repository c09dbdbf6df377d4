// What one watch tells the page: file://changed with the widget id whenever the watched name is
// created, modified or removed in its folder, or the folder itself goes or comes back, at most
// once per 300 ms. A change inside that
// window is not lost: it earns one notice when the window ends, so the last notice always comes
// after the last change.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dir_watch.h"
#include "shell/shell.h"

namespace velmorant::files {

class ChangeNotice {
 public:
  using Clock = platform::DirWatcher::Clock;
  static constexpr std::chrono::milliseconds WINDOW{300};

  ChangeNotice(shell::Shell& shell, std::string id, std::string name);

  // The watcher's callback: notices the batch's change of the watched name, or the end of a
  // window with a change waiting; answers when the waiting change is due.
  std::optional<Clock::time_point> operator()(const std::vector<platform::DirEvent>& batch);

 private:
  void emit();

  shell::Shell& shell_;
  std::string id_;
  std::string name_;
  std::mutex lock_;
  Clock::time_point last_emit_;
  bool waiting_ = false;
};

}  // namespace velmorant::files
