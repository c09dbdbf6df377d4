/*
 * Looks up one figure in the kernel's text report.
 */
#include "support/process_status.h"

#include <fstream>

namespace velmorant::test {

long status_kib(const std::string& name) {
  std::ifstream in("/proc/self/status");
  // The colon keeps a name from matching a longer one.
  const std::string field = name + ":";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

}  // namespace velmorant::test
