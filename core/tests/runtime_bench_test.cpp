// Benchmarks, not tests: run by bench/blocking_pool.sh with --gtest_also_run_disabled_tests.
// 2,000 fetch_rss calls to a feed that answers after a second, under 64 host names: blocking
// threads and memory at the peak, when the last call has answered, and once the pool's idle
// threads have retired. And how long a call to a prompt peer waits beside 1,000 calls to a stalled
// one. The slow peer runs in a process of its own, so that the memory figures are the core's alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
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

// A feed answering after a delay, served by a child process until it is killed.
struct SlowPeer {
  pid_t pid = -1;
  int port = 0;
  explicit SlowPeer(std::chrono::milliseconds delay) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      test::HttpServer slow([delay](const test::HttpRequest&) {
        auto r = test::HttpResponse::text(
            "<rss version=\"2.0\"><channel><title>t</title><item><title>a</title></item></channel></rss>",
            "application/rss+xml");
        r.delay = delay;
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
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port) + path;
  }
};

TEST_F(RuntimeBench, DISABLED_TwoThousandSlowFetchRssCalls) {
  platform::limit_allocator_heaps();  // as the program does at start
  SlowPeer slow(1s);
  ASSERT_NE(slow.port, 0);
  const int calls = 2000;
  long before = test::status_kib("VmRSS");
  std::atomic<int> answered{0};
  auto start = std::chrono::steady_clock::now();
  // Each host name is a peer of its own, so that the pool fills as it would under a wall of many.
  for (int i = 0; i < calls; ++i)
    send_url("fetch_rss", slow.url("/feed.xml?n=" + std::to_string(i), "p" + std::to_string(i % 64) + ".localhost"),
             [&] { ++answered; });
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

TEST_F(RuntimeBench, DISABLED_APromptCallBesideAStalledPeer) {
  test::HttpServer prompt([](const test::HttpRequest&) {
    return test::HttpResponse::text("<rss version=\"2.0\"><channel><item><title>p</title></item></channel></rss>",
                                    "application/rss+xml");
  });
  std::atomic<int> stalled_answered{0};
  const int stalled_calls = 1000;
  {
    SlowPeer stalled(60s);  // past the 20-s budget of every call
    ASSERT_NE(stalled.port, 0);
    for (int i = 0; i < stalled_calls; ++i) send_url("fetch_rss", stalled.url("/feed.xml"), [&] { ++stalled_answered; });
    fake.pump_until([] { return false; }, 1000);  // the stalled calls under way
    for (const char* command : {"fetch_rss", "probe_url"}) {
      auto done = std::make_shared<std::atomic<bool>>(false);
      auto start = std::chrono::steady_clock::now();
      send_url(command, prompt.url("/feed.xml"), [done] { *done = true; });
      fake.pump_until([&] { return done->load(); }, 120000);
      std::printf("blocking pool: a prompt %s beside %d calls to a stalled peer answered in %.2f s "
                  "(%d of those answered meanwhile); was 20.9 s for fetch_rss and 17.8 s for probe_url\n",
                  command, stalled_calls, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  stalled_answered.load());
    }
  }
  fake.pump_until([&] { return stalled_answered == stalled_calls; }, 600000);  // the peer is gone: refused at once
}

}  // namespace
}  // namespace velmorant
