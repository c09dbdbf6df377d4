/*
 * Works out the memory limit of a web process: a valid override is taken as it stands, otherwise
 * each page's share of the machine, within bounds, is multiplied by the number of pages.
 */
#include "shell/gtk/page_memory.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace velmorant::shell::gtk {

PageMemoryCeiling page_memory_ceiling(std::optional<std::uint64_t> machine, unsigned pages_per_process,
                                      const char* chosen) {
  PageMemoryCeiling ceiling;
  if (chosen) {
    std::uint64_t mib = 0;
    const char* end = chosen + std::strlen(chosen);
    auto [stop, error] = std::from_chars(chosen, end, mib);
    if (error == std::errc() && stop == end && mib >= 1 && mib <= PAGE_MEMORY_CEILING_MAX_MIB) {
      ceiling.mib = static_cast<unsigned>(mib);
      return ceiling;
    }
    // A refused text does not end the call: the computed ceiling below still applies, and the
    // caller gets both it and the reason.
    ceiling.refused = "VELMORANT_PAGE_MEMORY_CEILING_MIB \"" + std::string(chosen) +
                      "\" is not a whole number of MiB from 1 to " + std::to_string(PAGE_MEMORY_CEILING_MAX_MIB);
  }
  std::uint64_t per_page = PAGE_MEMORY_MAX_MIB;
  // With 4 GiB, 4096 / 64 gives 64 MiB a page, so 512 for 8 pages; 16 GiB would give 256 and is
  // cut to 128. The lower bound keeps a tiny machine from yielding 0.
  if (machine) per_page = std::clamp<std::uint64_t>(*machine / MACHINE_SHARE_PER_PAGE / (1024 * 1024), 1, per_page);
  ceiling.mib = static_cast<unsigned>(per_page * pages_per_process);
  return ceiling;
}

}  // namespace velmorant::shell::gtk
