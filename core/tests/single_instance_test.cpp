/*
 * Tests how a second launch finds a running one over a local socket, with real sockets playing the
 * other side. One test claims an identifier while nobody, a working instance or a stuck one holds
 * it, and checks the outcome and the time taken. The other keeps a silent connection open and
 * checks that a proper launch behind it still gets through, with hand-overs arriving off the
 * caller's thread. Each claim uses a fresh identifier, as the address is shared by the whole
 * machine's network namespace.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/single_instance.h"

namespace velmorant {
namespace {
using namespace std::chrono_literals;
using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;
using Clock = std::chrono::steady_clock;

std::string unique_identifier() {
  // The process id separates test runs going on side by side, the counter the cases within one.
  static int n = 0;
  return "de.test.single-instance." + std::to_string(getpid()) + "." + std::to_string(++n);
}

// The guard's address for the identifier.
socklen_t guard_address(const std::string& identifier, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  std::string name = SingleInstance::socket_name(identifier);
  // The name starts at the second byte: a leading zero byte marks a Linux abstract address, which
  // has no file. The returned length must end with the name, since further zero bytes would count
  // as part of it and give another address.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A socket at the guard's address that is not the guard: it listens and then does nothing.
struct StuckInstance {
  StuckInstance(const std::string& identifier, int backlog) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    len = guard_address(identifier, address);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), len), 0);
    EXPECT_EQ(listen(fd, backlog), 0);
  }
  // Connections that are never accepted, until the listener's queue is full.
  void fill_queue() {
    // Connecting without blocking reports EAGAIN once the backlog is full, which is the state
    // wanted; a blocking connect would hang here instead. The bound of 64 turns a queue that keeps
    // accepting into a test failure.
    for (int i = 0; i < 64; ++i) {
      int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (connect(c, reinterpret_cast<sockaddr*>(&address), len) != 0) {
        EXPECT_EQ(errno, EAGAIN);
        close(c);
        return;
      }
      queued.push_back(c);
    }
    ADD_FAILURE() << "the queue never filled";
  }
  ~StuckInstance() {
    // Joined first, because the thread adds to the list closed next. It ends when accept returns,
    // so a test that starts it must also connect.
    if (accepter.joinable()) accepter.join();
    for (int c : queued) close(c);
    close(fd);
  }
  int fd;
  sockaddr_un address;
  socklen_t len;
  std::vector<int> queued;  // held open, never answered
  std::thread accepter;
};

struct Handovers {
  // The callback keeps a pointer to this object, which must outlive the guard it is given to; the
  // test declares it first for that reason.
  SingleInstance::Handover callback() {
    return [this](std::vector<std::string>, std::string cwd) {
      std::lock_guard<std::mutex> g(lock);
      cwds.push_back(cwd);
      threads.push_back(std::this_thread::get_id());
      wake.notify_all();
    };
  }
  bool wait_for(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> g(lock);
    return wake.wait_for(g, limit, [&] { return cwds.size() >= n; });
  }
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::string> cwds;
  std::vector<std::thread::id> threads;
};

TEST(SingleInstance, SecondLaunchWaitsABoundedTimeForTheRunningInstance) {
  struct Case {
    const char* name;
    // Sets up the other side and returns its owner, which the loop holds until the claim has been
    // judged.
    std::function<std::shared_ptr<void>(const std::string& id)> first;
    Outcome outcome;
  } cases[] = {
      {"nobody runs", [](const std::string&) { return nullptr; }, Outcome::First},
      {"a running instance",
       [](const std::string& id) -> std::shared_ptr<void> {
         return std::shared_ptr<SingleInstance>(SingleInstance::claim(id, nullptr).guard);
       },
       Outcome::HandedOver},
      {"an instance that accepts and never answers",
       [](const std::string& id) -> std::shared_ptr<void> {
         auto stuck = std::make_shared<StuckInstance>(id, 8);
         // A plain pointer will do, as the destructor joins the thread. A shared one could leave
         // the thread holding the last reference and joining itself.
         stuck->accepter = std::thread([s = stuck.get()] { s->queued.push_back(accept(s->fd, nullptr, nullptr)); });
         return stuck;
       },
       Outcome::NoAnswer},
      {"an instance that never accepts",
       [](const std::string& id) -> std::shared_ptr<void> {
         auto stuck = std::make_shared<StuckInstance>(id, 0);
         stuck->fill_queue();
         return stuck;
       },
       Outcome::NoAnswer},
  };
  for (const auto& c : cases) {
    std::string id = unique_identifier();
    auto first = c.first(id);
    auto start = Clock::now();
    // The 500 ms wait is checked loosely: at least 400 ms when no answer comes, and under 3 s in
    // every case.
    auto claim = SingleInstance::claim(id, nullptr, 500ms);
    auto took = Clock::now() - start;
    EXPECT_EQ(claim.outcome, c.outcome) << c.name;
    EXPECT_EQ(claim.guard != nullptr, c.outcome == Outcome::First) << c.name;
    EXPECT_LT(took, 3s) << c.name;
    if (c.outcome == Outcome::NoAnswer) EXPECT_GE(took, 400ms) << c.name;  // it did wait
  }
}

TEST(SingleInstance, HandOversAreReadOffTheCallersThreadAndAStalledOneIsCutOff) {
  std::string id = unique_identifier();
  Handovers seen;
  auto first = SingleInstance::claim(id, seen.callback());
  ASSERT_EQ(first.outcome, Outcome::First);
  ASSERT_TRUE(first.guard);

  // A launch of the same user that connects and then sends nothing, never closing.
  sockaddr_un addr;
  socklen_t len = guard_address(id, addr);
  int stalled = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&addr), len), 0);

  // A proper launch behind it is still taken within its wait.
  auto second = SingleInstance::claim(id, nullptr);
  EXPECT_EQ(second.outcome, Outcome::HandedOver);
  // Two hand-overs are expected because the stalled connection is reported too once it is cut off.
  // The proper launch comes last, so its working directory is at the back.
  ASSERT_TRUE(seen.wait_for(2));
  char cwd[PATH_MAX];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  std::lock_guard<std::mutex> g(seen.lock);
  EXPECT_EQ(seen.cwds.back(), cwd);
  for (auto t : seen.threads) EXPECT_NE(t, std::this_thread::get_id());
  close(stalled);
}

}  // namespace
}  // namespace velmorant
