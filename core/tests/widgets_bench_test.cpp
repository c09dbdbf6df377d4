// Benchmark, not a test: run by bench/widgets_apply.js with --gtest_also_run_disabled_tests.
// The cost of one widgets_apply of 32 unchanged views on the fake shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "support/program_fixture.h"
#include "widgets/widgets.h"

namespace velmorant {
namespace {

using BenchTest = test::ProgramTest;

TEST_F(BenchTest, DISABLED_UnchangedApplyOf32Views) {
  Json list = Json::array();
  for (int i = 0; i < 32; ++i)
    list.push_back(Json{{"id", "w" + std::to_string(i)}, {"url", "https://example.test/page/" + std::to_string(i)},
                        {"x", 10 * i}, {"y", 5}, {"width", 300}, {"height", 200}, {"visible", true}, {"zoom", 1.25},
                        {"suppressPopups", i % 2 == 0}, {"xToken", i % 3 == 0 ? "tok" : ""}});
  Json args{{"views", list}, {"viewport", {{"width", 1280}, {"height", 800}}}, {"scrollbar", {{"thumb", "#888"}, {"mode", "dark"}}}};
  ok("widgets_apply", args);
  fake.clear_ops();
  // The body itself, called on the fake's main thread (the dispatcher's hand-over is left out).
  auto in = widgets::read_apply_args(Args("widgets_apply", args));
  const int rounds = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) widgets::apply(program.app.shell, *program.app.widgets, in.views, in.viewport, in.scrollbar);
  auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
  std::printf("fake shell: widgets_apply of 32 unchanged views: %.1f us per call (%d calls), %zu web-view changes\n", us,
              rounds, fake.ops().size());
}

}  // namespace
}  // namespace velmorant
