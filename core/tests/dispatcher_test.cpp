/*
 * Sends commands by name through the dispatcher and checks the answer or error text that comes
 * back, and on which thread the work ran. The ProgramTest cases use the program's own commands.
 * The others build a fake shell, a runtime and an App, then route the shell's command handler to
 * dispatch() with a small table of their own, so that one kind of command can be watched alone.
 * Answers arrive through the resolver of each call, possibly from a worker thread, so state shared
 * with workers is atomic or under a lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatcher.h"
#include "platform/http.h"
#include "support/http_server.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {

using test::ProgramTest;

// Names match exactly: another case, a trailing blank or an empty name finds nothing, and the
// error repeats the name as it was given.
TEST_F(ProgramTest, UnknownNamesAreNotFound) {
  for (const char* name : {"no_such", "Open_Url", "open_url ", ""})
    EXPECT_EQ(err(name), std::string("Command ") + name + " not found");
}

// A null value counts as a missing key, so {"url": null} gives the same text as {}. A value of the
// wrong type is reported with its type and content instead, as with the integer 5.
TEST_F(ProgramTest, ArgumentErrorsNameKeyCommandAndReason) {
  struct Case {
    const char* command;
    Json args;
    std::string text;
  } cases[] = {
      {"open_url", Json::object(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", Json{{"url", nullptr}},
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", Json{{"url", 5}}, "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
      {"save_settings", Json::object(),
       "invalid args `settings` for command `save_settings`: command save_settings missing required key settings"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.command, c.args), c.text) << c.command << " " << c.args.dump();
}

// Keys that a command does not know are ignored, not refused.
TEST_F(ProgramTest, CommandsWithoutParametersAcceptAnyObject) {
  EXPECT_EQ(ok("app_version", Json{{"anything", 1}}), Json("35.1030"));
  EXPECT_EQ(ok("app_version"), Json("35.1030"));
}

TEST(Dispatcher, KindsRunWhereTheyBelong) {
  shell::FakeShell fake;
  Runtime runtime;
  App app{fake, runtime};
  std::thread::id main = std::this_thread::get_id();
  // Atomic because two of the three commands add to the counters from other threads.
  std::atomic<int> on_main{0}, off_main{0};
  auto where = [&](App&, const Args&) {
    (std::this_thread::get_id() == main ? on_main : off_main)++;
    return Json(nullptr);
  };
  std::vector<Command> table = {{"s", Kind::Sync, where}, {"a", Kind::Async, where}, {"b", Kind::Blocking, where}};
  fake.handlers.command = [&](shell::Call&& c) { return dispatch(app, std::move(c), table); };
  for (const char* name : {"s", "a", "b"}) EXPECT_TRUE(fake.invoke(name, Json::object()).first);
  // Only the Sync command runs on the calling thread; Async and Blocking both leave it, which
  // makes one and two.
  EXPECT_EQ(on_main, 1);
  EXPECT_EQ(off_main, 2);
}

// Reading and writing settings.json (up to 64 MiB) leave the main loop free: the answers come
// from elsewhere, in the order of the calls.
TEST_F(ProgramTest, SettingsAreReadAndWrittenOffTheMainThread) {
  std::thread::id main = std::this_thread::get_id();
  std::vector<std::string> answered_on_main;
  // The program's own handler is kept and called at the end of the wrapper, so the commands run as
  // usual and only their answers are observed.
  auto serve = fake.handlers.command;
  fake.handlers.command = [&](shell::Call&& c) {
    auto resolve = std::move(c.resolver.resolve);
    // The name and the old resolver are copied into the lambda because the call is moved on before
    // its answer comes.
    c.resolver.resolve = [&, name = c.name, resolve](Json v) {
      // Only the main thread ever appends here, so the list needs no lock.
      if (std::this_thread::get_id() == main) answered_on_main.push_back(name);
      resolve(std::move(v));
    };
    return serve(std::move(c));
  };
  ok("save_settings", Json{{"settings", {{"theme", "soller"}}}});
  ok("save_settings", Json{{"settings", {{"mode", "dark"}}}});
  // The second save holds only "mode", yet "theme" is still there: a save merges its keys into the
  // stored settings. The load also sees both saves, as it was called after them.
  EXPECT_EQ(ok("load_settings"), (Json{{"mode", "dark"}, {"theme", "soller"}}));
  EXPECT_EQ(answered_on_main, std::vector<std::string>{});
}

TEST(Dispatcher, AQuickAnswerIsGivenOnTheMainThreadAndNoneHandsTheCallToAWorker) {
  shell::FakeShell fake;
  Runtime runtime;
  App app{fake, runtime};
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> bodies{0};
  auto body = [&](App&, const Args&) {
    EXPECT_NE(std::this_thread::get_id(), main);
    ++bodies;
    return Json("worker");
  };
  // Runs before the body, on the main thread. A value is the final answer and the body is skipped;
  // nullopt passes the call on to a worker.
  auto quick = [&](App&, const Args& a) -> std::optional<Json> {
    EXPECT_EQ(std::this_thread::get_id(), main);
    if (a.boolean("quick")) return Json("main");
    return std::nullopt;
  };
  std::vector<Command> table = {{"a", Kind::Async, body, std::nullopt, quick}};
  fake.handlers.command = [&](shell::Call&& c) { return dispatch(app, std::move(c), table); };
  EXPECT_EQ(fake.invoke("a", Json{{"quick", true}}).second, Json("main"));
  EXPECT_EQ(bodies, 0);
  // The worker reads the same arguments the quick attempt saw.
  EXPECT_EQ(fake.invoke("a", Json{{"quick", false}}).second, Json("worker"));
  EXPECT_EQ(bodies, 1);
}

// An ordinary exception is reported with the command's name and "task panicked", while an Error
// passes its own text on unchanged. If the table row holds a fallback value, here false for
// probe_url, the call succeeds with that value instead.
TEST(Dispatcher, FailuresOfBlockingJobsAreTaskPanics) {
  shell::FakeShell fake;
  Runtime runtime;
  App app{fake, runtime};
  auto boom = [](App&, const Args&) -> Json { throw std::runtime_error("index out of range"); };
  auto fails = [](App&, const Args&) -> Json { throw Error("plain failure"); };
  std::vector<Command> table = {{"fetch_rss", Kind::Blocking, boom},
                                {"probe_url", Kind::Blocking, boom, Json(false)},
                                {"plain", Kind::Blocking, fails}};
  fake.handlers.command = [&](shell::Call&& c) { return dispatch(app, std::move(c), table); };
  EXPECT_EQ(fake.invoke("fetch_rss", Json::object()), std::make_pair(false, Json("fetch_rss: task panicked: index out of range")));
  EXPECT_EQ(fake.invoke("probe_url", Json::object()), std::make_pair(true, Json(false)));
  EXPECT_EQ(fake.invoke("plain", Json::object()), std::make_pair(false, Json("plain failure")));
}

// A blocking call that waited in its peer's line longer than its request may take never reaches
// the peer: its time in line is part of its first request's time-out.
TEST(Dispatcher, ABlockingCallsTimeInLineIsPartOfItsFirstRequestsTimeOut) {
  shell::FakeShell fake;
  Runtime runtime;
  App app{fake, runtime};
  test::HttpServer slow([](const test::HttpRequest&) {
    auto r = test::HttpResponse::text("late");
    // Longer than both time-outs used below, 2000 and 500 ms, so no request gets its answer in
    // time.
    r.delay = std::chrono::seconds(5);
    return r;
  });
  auto get = [&](App&, const Args& a) {
    platform::http::Request request;
    request.url = a.text("url");
    request.timeout = std::chrono::milliseconds(a.integer("timeoutMs"));
    platform::http::send(request);
    return Json(nullptr);
  };
  // The last field names the peer a call belongs to. It returns the same name for each call, so
  // they all queue in one line.
  std::vector<Command> table = {{"get", Kind::Blocking, get, std::nullopt, nullptr, [](const Args&) { return std::string("slow"); }}};
  fake.handlers.command = [&](shell::Call&& c) { return dispatch(app, std::move(c), table); };
  // The line's first calls hold the peer for 2 s; the calls behind them may take half a second.
  // Every call has ended before the server goes: stopped, it answers the requests still open.
  const size_t first = BLOCKING_PER_PEER, behind = 4;
  // Guards the count and the list, which the resolvers change while the main thread reads them in
  // the wait below.
  std::mutex lock;
  size_t ended = 0;
  std::vector<std::string> rejections;
  for (size_t i = 0; i < first + behind; ++i) {
    shell::Call call;
    call.name = "get";
    // The later calls have 500 ms but wait about 2000 ms for a free place, so their time is used
    // up before they start.
    call.args = Json{{"url", slow.url("/")}, {"timeoutMs", i < first ? 2000 : 500}};
    call.resolver.resolve = [&, i](Json) {
      ADD_FAILURE() << "call " << i << " answered";
      std::lock_guard<std::mutex> g(lock);
      ++ended;
    };
    call.resolver.reject = [&, i](std::string text) {
      std::lock_guard<std::mutex> g(lock);
      ++ended;
      // The first calls are rejected too, by their own time-out; only the texts of those behind
      // them are of interest.
      if (i >= first) rejections.push_back(std::move(text));
    };
    // The handler is called directly because invoke() returns the answer and so would finish each
    // call before the next; here all must be pending together.
    fake.handlers.command(std::move(call));
  }
  // The resolvers hold references to locals of this test, so it must not go on to its end before
  // each call has ended.
  EXPECT_TRUE(fake.pump_until([&] {
    std::lock_guard<std::mutex> g(lock);
    return ended == first + behind;
  }, 20000));
  EXPECT_EQ(rejections.size(), behind);
  // Shows that the later calls failed without sending anything: the server saw only the first
  // ones.
  EXPECT_EQ(slow.request_count(), first);
  for (const auto& text : rejections) EXPECT_NE(text.find("): timed out after"), std::string::npos) << text;
}

TEST(Dispatcher, TableHoldsEachNameOnce) {
  std::set<std::string> names;
  // insert() reports false for a name already in the set, and the message then shows which one is
  // doubled.
  for (const auto& c : command_table()) EXPECT_TRUE(names.insert(c.name).second) << c.name;
}

}  // namespace
}  // namespace velmorant
