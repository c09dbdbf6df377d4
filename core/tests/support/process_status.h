// Figures of this process as Linux reports them in /proc/self/status.
#pragma once

#include <string>

namespace velmorant::test {

// The value of a "Name: n kB" line (VmRSS, VmHWM, ...) in KiB; 0 when there is none.
long status_kib(const std::string& name);

}  // namespace velmorant::test
