#include "files/change_notice.h"

#include <algorithm>

#include "files/files.h"

namespace velmorant::files {

ChangeNotice::ChangeNotice(shell::Shell& shell, std::string id, std::string name)
    : shell_(shell), id_(std::move(id)), name_(std::move(name)), last_emit_(Clock::now() - WINDOW) {}

std::optional<ChangeNotice::Clock::time_point> ChangeNotice::operator()(const std::vector<platform::DirEvent>& batch) {
  // The folder itself going or coming back changes every file in it.
  bool changed = std::any_of(batch.begin(), batch.end(), [&](const platform::DirEvent& e) {
    return (e.name == name_ || e.name.empty()) && e.kind != platform::ChangeKind::Other;
  });
  std::lock_guard<std::mutex> guard(lock_);
  auto now = Clock::now();
  if (changed || (waiting_ && batch.empty())) {
    if (now - last_emit_ >= WINDOW) {
      last_emit_ = now;
      waiting_ = false;
      emit();
    } else {
      waiting_ = true;
    }
  }
  if (!waiting_) return std::nullopt;
  return last_emit_ + WINDOW;
}

void ChangeNotice::emit() {
  // emit belongs to the main thread; the watcher never waits for it.
  shell_.run_on_main([&shell = shell_, id = id_] {
    try {
      shell.emit(CHANGED_EVENT, Json(id));
    } catch (...) {
    }
  });
}

}  // namespace velmorant::files
