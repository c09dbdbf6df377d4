/*
 * Moves folder watchers into and out of a map under one lock, handing them out so that they are
 * destroyed once it is free.
 */
#include "files/file_watch_state.h"

#include "lib/error.h"

namespace velmorant::files {

std::unique_ptr<platform::DirWatcher> FileWatchState::put(const std::string& id,
                                                          std::unique_ptr<platform::DirWatcher> watcher) {
  auto guard = lock.lock();
  if (guard.poisoned()) throw Error(POISONED_LOCK);
  auto& slot = watchers[id];
  // For a new id the slot was just created empty, so the caller gets nullptr back.
  std::swap(slot, watcher);
  return watcher;
}

std::unique_ptr<platform::DirWatcher> FileWatchState::take(const std::string& id) {
  auto guard = lock.lock();
  if (guard.poisoned()) throw Error(POISONED_LOCK);
  auto it = watchers.find(id);
  if (it == watchers.end()) return nullptr;
  auto watcher = std::move(it->second);
  watchers.erase(it);
  return watcher;
}

void FileWatchState::stop_all() {
  // Declared outside the block so that it outlives the guard. A poisoned lock is not refused here,
  // so the watchers still stop.
  std::map<std::string, std::unique_ptr<platform::DirWatcher>> all;
  {
    auto guard = lock.lock();
    all.swap(watchers);
  }
}

}  // namespace velmorant::files
