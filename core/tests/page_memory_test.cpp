// The memory ceiling of the child views' web processes: from the machine's memory, or from
// VELMORANT_PAGE_MEMORY_CEILING_MIB; and the machine's memory as /proc/meminfo gives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/machine_memory.h"
#include "shell/gtk/page_memory.h"

namespace velmorant {
namespace {
using shell::gtk::page_memory_ceiling;
constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

// The expected figures fit a share of 1/64 of the memory for each page: 4 GiB gives 64 MiB, and
// 512 MiB for eight pages. 24 GiB would give 3072 MiB and is held at 1024. Unknown memory gets
// that same upper figure.
TEST(PageMemory, CeilingFollowsTheMachineUpToOneGiBForEightPages) {
  struct Case {
    std::optional<std::uint64_t> machine;
    unsigned pages;
    unsigned mib;
  };
  const Case cases[] = {
      {24 * GiB, 8, 1024}, {8 * GiB, 8, 1024}, {4 * GiB, 8, 512}, {2 * GiB, 8, 256},
      {4 * GiB, 1, 64},    {std::nullopt, 8, 1024}, {1024 * 1024, 8, 8},  // a page gets 1 MiB at least
  };
  for (const auto& c : cases) {
    // The null pointer means that no ceiling was chosen, so nothing can be refused.
    auto ceiling = page_memory_ceiling(c.machine, c.pages, nullptr);
    EXPECT_EQ(ceiling.mib, c.mib) << (c.machine ? *c.machine : 0) << " bytes, " << c.pages << " pages";
    EXPECT_EQ(ceiling.refused, "");
  }
}

// A chosen value replaces the computed one and may exceed it, up to 1048576 MiB inclusive.
TEST(PageMemory, ChosenCeilingIsTakenInWholeMiBOrRefusedWithTheReason) {
  EXPECT_EQ(page_memory_ceiling(24 * GiB, 8, "60").mib, 60u);
  EXPECT_EQ(page_memory_ceiling(24 * GiB, 8, "1048576").mib, 1048576u);
  // A refused value falls back to the machine's own ceiling, here 1024. The last entry does not
  // fit 64 bits and must be refused, not wrapped round.
  for (const char* bad : {"", "0", "-5", "60 ", "60MiB", "1.5", "1048577", "99999999999999999999"}) {
    auto ceiling = page_memory_ceiling(24 * GiB, 8, bad);
    EXPECT_EQ(ceiling.mib, 1024u) << bad;
    EXPECT_EQ(ceiling.refused, "VELMORANT_PAGE_MEMORY_CEILING_MIB \"" + std::string(bad) +
                                   "\" is not a whole number of MiB from 1 to 1048576")
        << bad;
  }
}

TEST(MachineMemory, ReadsMemTotalOfMeminfo) {
  // The process id keeps test runs going on at the same time from sharing the file.
  auto file = std::filesystem::temp_directory_path() / ("velmorant-meminfo-" + std::to_string(getpid()));
  auto with = [&](const char* text) {
    std::ofstream(file) << text;
    return platform::machine_memory(file.string());
  };
  EXPECT_EQ(with("MemTotal:       24680460 kB\nMemFree:        16730260 kB\n"), 24680460ull * 1024);
  // MemTotal is found by its name, not by being the first line.
  EXPECT_EQ(with("MemFree:  10 kB\nMemTotal: 2048 kB\n"), 2048ull * 1024);
  EXPECT_EQ(with("MemFree:  10 kB\n"), std::nullopt);
  EXPECT_EQ(with("MemTotal: many\n"), std::nullopt);
  std::filesystem::remove(file);
  // The file was just removed, so this covers a path that cannot be opened.
  EXPECT_EQ(platform::machine_memory(file.string()), std::nullopt);
  EXPECT_TRUE(platform::machine_memory().has_value());
}

}  // namespace
}  // namespace velmorant
