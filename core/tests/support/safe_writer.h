// What the safe writer (lib/atomic_file) will do next in this process, learnt by watching it.
#pragma once

#include <filesystem>

namespace velmorant::test {

// The name the writer's next replacement of `target` in this process creates first
// ("<target>.<pid>.<n>.tmp"): found by watching one write of a scratch file with inotify. Valid
// until this process writes again.
std::filesystem::path next_temporary(const std::filesystem::path& target);

}  // namespace velmorant::test
