// The memory ceiling of a web process of child views. A page may grow its process without bound:
// one that sets a line of text to toLocaleTimeString() once a second grows it by some 180 MiB an
// hour, which the engine keeps until its collector runs, and on an idle page it hardly does. So
// the web processes of child views get the engine's memory-pressure settings: a memory limit (the
// ceiling) and a kill threshold, a share of it at which the engine ends the process, whose views
// are then renewed. The engine counts a process's memory as its private dirty anonymous memory,
// heap and stacks, and measures it every 30 s.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmorant::shell::gtk {

// The share of the ceiling at which a process is ended; the rest leaves room for what it grows
// between two measures.
inline constexpr double PAGE_MEMORY_KILL_THRESHOLD = 0.9;
// What one page may take: a 64th of the machine's memory (the 32 pages of a full wall together
// half of it), at most 128 MiB (1 GiB for a process of 8 pages).
inline constexpr std::uint64_t MACHINE_SHARE_PER_PAGE = 64;
inline constexpr std::uint64_t PAGE_MEMORY_MAX_MIB = 128;
// The largest ceiling taken from VELMORANT_PAGE_MEMORY_CEILING_MIB (1 TiB).
inline constexpr std::uint64_t PAGE_MEMORY_CEILING_MAX_MIB = 1u << 20;

struct PageMemoryCeiling {
  unsigned mib = 0;     // the memory limit, in MiB as the engine counts
  std::string refused;  // why the chosen value was not taken; empty when it was, or none was chosen
};

// The ceiling of a process of `pages_per_process` pages on a machine of `machine` bytes (none:
// unknown, taken as a machine on which each page gets its most), or the one `chosen` names in
// whole MiB (the text of VELMORANT_PAGE_MEMORY_CEILING_MIB, null when it is not set).
PageMemoryCeiling page_memory_ceiling(std::optional<std::uint64_t> machine, unsigned pages_per_process,
                                      const char* chosen);

}  // namespace velmorant::shell::gtk
