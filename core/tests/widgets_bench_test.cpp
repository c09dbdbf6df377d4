// Benchmark, not a test: run by bench/widgets_apply.js with --gtest_also_run_disabled_tests.
// The cost of one widgets_apply of 32 unchanged views on the fake shell: reading the arguments
// and the body.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>

#include "support/program_fixture.h"
#include "widgets/widgets.h"

namespace velmorant {
namespace {

using BenchTest = test::ProgramTest;

template <typename F>
double us_per_call(int rounds, F&& call) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

TEST_F(BenchTest, DISABLED_UnchangedApplyOf32Views) {
  Json list = Json::array();
  for (int i = 0; i < 32; ++i)
    list.push_back(Json{{"id", "w" + std::to_string(i)}, {"url", "https://example.test/page/" + std::to_string(i)},
                        {"x", 10 * i}, {"y", 5}, {"width", 300}, {"height", 200}, {"visible", true}, {"zoom", 1.25},
                        {"suppressPopups", i % 2 == 0}, {"autoReload", false}, {"xToken", i % 3 == 0 ? "tok" : ""}});
  Json args{{"views", list}, {"viewport", {{"width", 1280}, {"height", 800}}}, {"scrollbar", {{"thumb", "#888"}, {"mode", "dark"}}}};
  ok("widgets_apply", args);
  fake.clear_ops();
  // Called on the fake's main thread: the arguments as the dispatcher hands them to the body, each
  // view with the keys the page sends, in its order.
  const Args given("widgets_apply", args);
  const int rounds = 5000;
  double body = us_per_call(rounds, [&] {
    auto in = widgets::read_apply_args(given);
    widgets::apply(program.app.shell, *program.app.widgets, in.views, in.viewport, in.scrollbar);
  });
  // What the dispatcher does first, on the main thread, and what answers such a call.
  double quick = us_per_call(rounds, [&] {
    auto in = widgets::read_apply_args(given);
    if (!widgets::apply_if_unchanged(program.app.shell, *program.app.widgets, in.views, in.viewport, in.scrollbar))
      std::abort();
  });
  std::printf("fake shell: widgets_apply of 32 unchanged views: %.1f us per call, argument reading included (%d calls), %zu web-view changes\n",
              body, rounds, fake.ops().size());
  std::printf("fake shell: the same call answered at once on the main thread: %.1f us, argument reading included\n", quick);
}

}  // namespace
}  // namespace velmorant
