// Benchmark, not a test: run by bench/startup.js with --gtest_also_run_disabled_tests. Serving
// each file the page loads at start (with the default theme), and the largest file: the time to decompress it and the
// most heap memory the serving held at once, against the file's own size (what a whole
// decompressed copy holds).
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/assets.h"

namespace velmorant {
namespace {

size_t heap_in_use() { return mallinfo2().uordblks; }

TEST(AssetsBench, DISABLED_ServingHoldsLittle) {
  std::vector<std::string> paths;
  const assets::Entry* largest = nullptr;
  for (const auto& e : assets::entries()) {
    std::string p = e.path;
    if (p == "/index.html" || (p.rfind("/assets/index-", 0) == 0) || p == "/themes/illetes.css") paths.push_back(p);
    if (!largest || e.size > largest->size) largest = &e;
  }
  paths.push_back(largest->path);
  for (const auto& path : paths) {
    size_t file = assets::lookup(path)->size();
    std::vector<double> times;
    size_t held = 0;
    for (int round = 0; round < 5; ++round) {
      size_t base = heap_in_use();
      auto start = std::chrono::steady_clock::now();
      auto served = assets::serve(path);
      char piece[8192];
      while (served->body->read(piece, sizeof piece) > 0) held = std::max(held, heap_in_use() - base);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("asset %-48s %7zu bytes: served in %.2f ms (median of 5), at most %zu KiB held (a whole copy: %zu KiB)\n",
                path.c_str(), file, times[2], held / 1024, file / 1024);
  }
}

}  // namespace
}  // namespace velmorant
