/*
 * Scans the file line by line for the first MemTotal entry and converts its figure to bytes.
 */
#include "platform/machine_memory.h"

#include <fstream>
#include <sstream>

namespace velmorant::platform {

std::optional<std::uint64_t> machine_memory(const std::string& meminfo) {
  std::ifstream in(meminfo);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key, unit;
    std::uint64_t amount = 0;
    if (!(fields >> key) || key != "MemTotal:") continue;
    // A malformed entry ends the search; later lines are not tried.
    if (!(fields >> amount >> unit) || unit != "kB") return std::nullopt;
    // The kernel's kB is 1024 bytes: 16384 kB gives 16777216.
    return amount * 1024;
  }
  return std::nullopt;
}

}  // namespace velmorant::platform
