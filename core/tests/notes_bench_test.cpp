// Benchmarks, not tests: run by bench/notes_files.js with --gtest_also_run_disabled_tests. The
// core's own share of a notes save and of a file read, without the page's bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "files/files.h"
#include "lib/json.h"
#include "notes/notes.h"
#include "support/local_files.h"
#include "support/temp_home.h"

namespace velmorant {
namespace {

// Times saving notes and reading files on files in a temporary home, and prints medians without
// checking any result. Each measurement runs its call five times through median_ms, which sorts
// the times so that one slow round does not shift the figure.
template <typename F>
double median_ms(int rounds, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto t = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
  }
  std::sort(times.begin(), times.end());
  // Five rounds give index 2, the third shortest; rounds must be at least 1.
  return times[times.size() / 2];
}

TEST(NotesBench, DISABLED_CoreSaveAndRead) {
  test::TempHome home;
  for (size_t mib : {1, 8}) {
    std::string path = (home.path() / "bench.html").string();
    std::string html(mib * 1024 * 1024, 'a');
    std::string digest = notes::text_digest(html);
    // The digest passed is that of the file's present content: nothing written yet at 1 MiB, the
    // smaller text at 8. Afterwards the file holds html, so the same digest fits each timed write.
    notes::notes_write(path, html, notes::text_digest(notes::notes_read(path)));
    std::printf("core notes_write %zu MiB      median %.1f ms of 5\n", mib,
                median_ms(5, [&] { notes::notes_write(path, html, digest); }));
    std::printf("  and the check alone that the file is unchanged  median %.1f ms of 5 (a read and SHA-256)\n",
                median_ms(5, [&] { notes::text_digest(notes::notes_read(path)); }));
  }
  std::string picture = (home.path() / "p.png").string();
  test::put(picture, std::string(8 * 1024 * 1024, '\x5a'));
  std::printf("core file_read 8 MiB picture median %.1f ms of 5 (read and Base64)\n",
              median_ms(5, [&] { files::file_read(picture); }));
  // Reads the file again in each round, so the JSON share is the difference from the line before.
  std::printf("  and as JSON text            median %.1f ms of 5\n",
              median_ms(5, [&] { json::write(files::file_read(picture).to_json()); }));
}

}  // namespace
}  // namespace velmorant
