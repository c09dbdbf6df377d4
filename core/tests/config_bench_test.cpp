// Benchmarks, not tests: run by bench/settings.sh with --gtest_also_run_disabled_tests. A large
// settings.json read and saved through the real dispatcher: how long each command takes, and how
// long the call holds the thread that dispatched it (the main loop in the program).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "config/config.h"
#include "lib/json.h"
#include "support/local_files.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A document of about `mib` MiB: widget items with texts and numbers, as a full wall writes them.
std::string document(size_t mib) {
  std::string items;
  for (size_t i = 0; items.size() < mib * 1024 * 1024; ++i) {
    items += (i ? "," : "") + std::string("{\"id\": \"w") + std::to_string(i) +
             "\", \"kind\": \"notes\", \"title\": \"Notes of the morning show\", \"zoom\": 1.25, \"x\": " +
             std::to_string(i * 7) + ", \"text\": \"" + std::string(200, 'n') + "\"}";
  }
  return "{\"theme\": \"illetes\", \"widgets\": {\"count\": 32, \"items\": [" + items + "]}}";
}

class SettingsBench : public test::ProgramTest {
 protected:
  // The whole command, and the time until the dispatching call returned.
  std::pair<double, double> timed(const std::string& name, const Json& args) {
    double held = 0;
    auto serve = fake.handlers.command;
    fake.handlers.command = [&](shell::Call&& c) {
      auto t = Clock::now();
      bool handled = serve(std::move(c));
      held = ms_since(t);
      return handled;
    };
    auto t = Clock::now();
    auto [good, value] = fake.invoke(name, args);
    double whole = ms_since(t);
    fake.handlers.command = serve;
    EXPECT_TRUE(good) << value.dump().substr(0, 200);
    return {whole, held};
  }
};

TEST_F(SettingsBench, DISABLED_LargeFileLoadAndSave) {
  for (size_t mib : {11, 50}) {
    test::put(home.settings_dir() / "settings.json", document(mib));
    auto [load, load_held] = timed("load_settings", Json::object());
    auto [save, save_held] = timed("save_settings", Json{{"settings", {{"mode", "dark"}}}});
    // The window shell writes an answer's text where it hands it to the page, on the main thread.
    Json doc = config::load();
    auto t = Clock::now();
    size_t bytes = json::write(Json{{"ok", doc}}).size();
    double text = ms_since(t);
    std::printf("settings %zu MiB: load_settings %.0f ms (dispatching thread held %.1f ms), "
                "save_settings %.0f ms (held %.1f ms), the answer's text (%zu bytes) %.0f ms\n",
                mib, load, load_held, save, save_held, bytes, text);
  }
}

}  // namespace
}  // namespace velmorant
