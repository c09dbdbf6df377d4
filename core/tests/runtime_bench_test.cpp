// Benchmark, not a test: run by bench/blocking_pool.sh with --gtest_also_run_disabled_tests.
// 2,000 fetch_rss calls to a feed that answers after a second: blocking threads and memory at the
// peak, when the last call has answered, and once the pool's idle threads have retired. The peer
// runs in a process of its own, so that the memory figures are the core's alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/allocator.h"
#include "support/http_server.h"
#include "support/process_status.h"
#include "support/program_fixture.h"
#include "support/threads.h"

namespace velmorant {
namespace {
using namespace std::chrono_literals;
using RuntimeBench = test::ProgramTest;

// A feed answering after a second, served by a child process until it is killed.
struct SlowPeer {
  pid_t pid = -1;
  int port = 0;
  SlowPeer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      test::HttpServer slow([](const test::HttpRequest&) {
        auto r = test::HttpResponse::text(
            "<rss version=\"2.0\"><channel><title>t</title><item><title>a</title></item></channel></rss>",
            "application/rss+xml");
        r.delay = 1s;
        return r;
      });
      int p = slow.port();
      if (::write(fds[1], &p, sizeof p) != sizeof p) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    if (::read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(fds[0]);
  }
  ~SlowPeer() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST_F(RuntimeBench, DISABLED_TwoThousandSlowFetchRssCalls) {
  platform::limit_allocator_heaps();  // as the program does at start
  SlowPeer slow;
  ASSERT_NE(slow.port, 0);
  const int calls = 2000;
  long before = test::status_kib("VmRSS");
  std::atomic<int> answered{0};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    shell::Call call;
    call.name = "fetch_rss";
    call.args = Json{{"url", slow.url("/feed.xml?n=" + std::to_string(i))}};
    call.resolver.resolve = [&](Json) { ++answered; };
    call.resolver.reject = [&](std::string) { ++answered; };
    fake.handlers.command(std::move(call));
  }
  size_t peak = 0;
  fake.pump_until([&] {
    peak = std::max(peak, test::threads_named("blocking"));
    return answered == calls;
  }, 600000);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  size_t after = test::threads_named("blocking");
  long rss_after = test::status_kib("VmRSS");
  std::this_thread::sleep_for(12s);
  long rss_later = test::status_kib("VmRSS");
  std::printf("blocking pool: %d slow fetch_rss calls answered in %.1f s; threads peak %zu, when done %zu, "
              "12 s later %zu; memory %ld MiB before, %ld MiB when done, %ld MiB 12 s later\n",
              calls, took, peak, after, test::threads_named("blocking"), before / 1024, rss_after / 1024,
              rss_later / 1024);
  std::printf("blocking pool: 12 s later %+ld MiB against before; was 16 -> 70 MiB (+54, peer included), "
              "goal within 10 MiB\n",
              (rss_later - before) / 1024);
}

}  // namespace
}  // namespace velmorant
