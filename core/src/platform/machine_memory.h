// How much memory this machine has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmorant::platform {

// The machine's usable memory in bytes, as the kernel reports it (MemTotal of /proc/meminfo, or
// of the file at `meminfo`); none when the file cannot be read or names no such figure.
std::optional<std::uint64_t> machine_memory(const std::string& meminfo = "/proc/meminfo");

}  // namespace velmorant::platform
