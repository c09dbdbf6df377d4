// Benchmarks, not tests: run by bench/blocking_pool.sh with --gtest_also_run_disabled_tests.
// 2,000 fetch_rss calls to a feed that answers after a second, under 64 host names: blocking
// threads and memory at the peak, when the last call has answered, and once the pool's idle
// threads have retired. And how long a fast fetch_rss takes alone and beside floods of calls to
// a stalled host: one peer, news digests of it, forty of its ports. The slow peers run in a
// process of their own, so that the memory figures are the core's alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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
class RuntimeBench : public test::ProgramTest {
 protected:
  // The times of `runs` fetch_rss calls one after another, from sending to answering (taken on the
  // thread that answers), in milliseconds, sorted.
  std::vector<double> fetch_ms(const std::string& url, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      struct Answer {
        std::chrono::steady_clock::time_point at;
        std::atomic<bool> done{false};
      };
      auto answer = std::make_shared<Answer>();
      auto start = std::chrono::steady_clock::now();
      send_url("fetch_rss", url, [answer] {
        answer->at = std::chrono::steady_clock::now();
        answer->done = true;
      });
      fake.pump_until([&] { return answer->done.load(); }, 120000);
      times.push_back(std::chrono::duration<double, std::milli>(answer->at - start).count());
    }
    std::sort(times.begin(), times.end());
    return times;
  }
};

// A feed answering after a delay on one or more ports, served by a child process until it is killed.
struct SlowPeer {
  pid_t pid = -1;
  std::vector<int> ports;
  explicit SlowPeer(std::chrono::milliseconds delay, int count = 1) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      std::vector<std::unique_ptr<test::HttpServer>> servers;
      for (int i = 0; i < count; ++i) {
        servers.push_back(std::make_unique<test::HttpServer>([delay](const test::HttpRequest&) {
          auto r = test::HttpResponse::text(
              "<rss version=\"2.0\"><channel><title>t</title><item><title>a</title></item></channel></rss>",
              "application/rss+xml");
          r.delay = delay;
          return r;
        }));
        int p = servers.back()->port();
        if (::write(fds[1], &p, sizeof p) != sizeof p) ::_exit(1);
      }
      for (;;) ::pause();
    }
    ::close(fds[1]);
    for (int i = 0, p = 0; i < count && ::read(fds[0], &p, sizeof p) == sizeof p; ++i) ports.push_back(p);
    ::close(fds[0]);
  }
  ~SlowPeer() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  bool up(int count = 1) const { return static_cast<int>(ports.size()) == count; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1", size_t port = 0) const {
    return "http://" + host + ":" + std::to_string(ports.at(port)) + path;
  }
};

TEST_F(RuntimeBench, DISABLED_TwoThousandSlowFetchRssCalls) {
  platform::limit_allocator_heaps();  // as the program does at start
  SlowPeer slow(1s);
  ASSERT_TRUE(slow.up());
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

TEST_F(RuntimeBench, DISABLED_AFastFetchBesideFloodsOfCallsToAStalledHost) {
  test::HttpServer prompt([](const test::HttpRequest&) {
    return test::HttpResponse::text("<rss version=\"2.0\"><channel><item><title>p</title></item></channel></rss>",
                                    "application/rss+xml");
  });
  // Another host than the stalled one's 127.0.0.1: the ports of one host are one peer.
  const std::string fast = "http://localhost:" + std::to_string(prompt.port()) + "/feed.xml";
  fetch_ms(fast, 5);  // the first connections warm up
  const auto alone = fetch_ms(fast, 21);
  const double median = alone[10], slowest = alone.back();
  std::printf("blocking pool: a fast fetch_rss alone answers in %.2f ms (median of 21; the slowest %.2f ms)\n", median,
              slowest);
  struct Flood {
    const char* what;
    const char* command;
    int calls;
    int ports;
    const char* was;
  } floods[] = {
      {"1000 fetch_rss calls to one stalled peer", "fetch_rss", 1000, 1, "the slowest was 3.4 ms"},
      {"600 fetch_news calls to one stalled peer", "fetch_news", 600, 1, "the slowest was 19.0 s"},
      {"640 fetch_rss calls to one stalled host over 40 ports", "fetch_rss", 640, 40, "the slowest was 19.0 s"},
  };
  for (const auto& f : floods) {
    std::atomic<int> answered{0};
    {
      SlowPeer stalled(60s, f.ports);  // past the 20-s time-out of every request
      ASSERT_TRUE(stalled.up(f.ports));
      for (int i = 0; i < f.calls; ++i) {
        send(f.command, feed_args(f.command, stalled.url("/feed.xml", "127.0.0.1", static_cast<size_t>(i % f.ports))),
             [&] { ++answered; });
      }
      fake.pump_until([] { return false; }, 1000);  // the stalled calls under way
      auto beside = fetch_ms(fast, 21);
      std::printf("blocking pool: the fast fetch_rss beside %s answers in %.2f ms (median of 21; the slowest %.2f ms; "
                  "%d of those answered meanwhile); bound 2x alone = %.2f ms (the slowest %.2f ms); %s\n",
                  f.what, beside[10], beside.back(), answered.load(), 2 * median, 2 * slowest, f.was);
    }
    fake.pump_until([&] { return answered == f.calls; }, 600000);  // the peer is gone: refused at once
  }
}

}  // namespace
}  // namespace velmorant
