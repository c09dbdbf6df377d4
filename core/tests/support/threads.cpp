/*
 * Lists this process's threads from /proc/self/task and counts those with a given name; Linux
 * keeps 15 characters of a thread name, so a longer one finds no match.
 */
#include "support/threads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velmorant::test {

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    // A thread that ended after it was listed has no name left to read and is skipped.
    if (std::getline(in, name)) names.push_back(name);
  }
  return names;
}

size_t threads_named(const std::string& name) {
  auto names = thread_names();
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

}  // namespace velmorant::test
