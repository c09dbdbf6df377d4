// The watches of the file widgets: one folder watcher per widget id, under one lock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "lib/poison_lock.h"
#include "platform/dir_watch.h"

namespace velmorant::files {

struct FileWatchState {
  static std::shared_ptr<FileWatchState> create() { return std::make_shared<FileWatchState>(); }

  // Stores the watcher under the id and hands back the one it replaces, to be dropped (and so
  // stopped) after the lock is released. Throws Error for a poisoned lock.
  std::unique_ptr<platform::DirWatcher> put(const std::string& id, std::unique_ptr<platform::DirWatcher> watcher);
  // Takes the id's watcher out, or nothing. Throws Error for a poisoned lock.
  std::unique_ptr<platform::DirWatcher> take(const std::string& id);
  // Stops every watcher and waits for its thread, as the program ends.
  void stop_all();

  PoisonMutex lock;
  std::map<std::string, std::unique_ptr<platform::DirWatcher>> watchers;
};

}  // namespace velmorant::files
