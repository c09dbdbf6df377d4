/*
 * Drives the widget commands through a fake shell and compares the web-view operations they cause.
 * A test passes JSON arguments to a command, and the fixture turns the operations recorded during
 * that call into short lines, so the result of a call is an ordered list of strings. Views,
 * records and header rules live on from call to call within a test, so an expected list often
 * depends on the calls before it. Log messages are gathered on the side under a lock of their own.
 * The last test needs no shell and compares the injected script texts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "lib/log.h"
#include "lib/poison_lock.h"
#include "support/program_fixture.h"
#include "widgets/page_scripts.h"
#include "widgets/widgets.h"

namespace velmorant {
namespace {

// Default stream formatting drops trailing zeros, so 100.0 gives "100" and 5.5 gives "5.5". It
// keeps six significant digits, so smaller differences do not show in the expected lines.
std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// The order is x, y, width, height. Reading as double accepts whole JSON numbers as well, so 100
// and 100.0 give the same text.
std::string rect_text(const Json& r) {
  return num(r["x"].get<double>()) + "," + num(r["y"].get<double>()) + "," + num(r["width"].get<double>()) + "," +
         num(r["height"].get<double>());
}

// One web-view operation of the fake shell as a short line.
std::optional<std::string> describe(const shell::FakeOp& op) {
  // The keys in the detail differ by operation, and operator[] on a const Json needs the key to
  // exist, so a branch may read only the keys its own operation records.
  const auto& d = op.detail;
  const std::string& l = op.label;
  if (op.op == "add_child_webview")
    return "add " + l + " " + d["url"].get<std::string>() + " " + rect_text(d["rect"]) + " scripts=" +
           std::to_string(d["scripts"].get<size_t>());
  // Here the four numbers sit directly in the detail, while add_child_webview keeps them under
  // "rect".
  if (op.op == "set_webview_bounds") return "bounds " + l + " " + rect_text(d);
  if (op.op == "show_webview") return "show " + l;
  if (op.op == "hide_webview") return "hide " + l;
  if (op.op == "set_webview_zoom") return "zoom " + l + " " + num(d["zoom"].get<double>());
  if (op.op == "navigate") return "navigate " + l + " " + d["url"].get<std::string>();
  // Only header names are listed, not their values. An empty pair of brackets is a load with no
  // headers, which stays distinct from a plain navigate.
  if (op.op == "load_with_headers") {
    std::string names;
    for (const auto& n : d["headers"]) names += (names.empty() ? "" : ",") + n.get<std::string>();
    return "load " + l + " " + d["url"].get<std::string>() + " [" + names + "]";
  }
  if (op.op == "reload") return "reload " + l;
  if (op.op == "evaluate_script") return "eval " + l;
  if (op.op == "close_webview") return "close " + l;
  // An operation without a branch above yields nothing and is left out of the list that run
  // returns, so a new kind must be added here before a test can expect it.
  return std::nullopt;
}

// The patch is applied as a JSON merge patch: a given key replaces the default or is added, and a
// null removes the key. A test that needs a real null must therefore assign it afterwards.
Json view(const std::string& id, const std::string& url, Json patch = Json::object()) {
  Json v{{"id", id}, {"url", url}, {"x", 0}, {"y", 0}, {"width", 100}, {"height", 50}, {"visible", true}, {"zoom", 1}};
  v.merge_patch(patch);
  return v;
}

// An empty list gives an empty array under "views", which asks for no views; that is different
// from leaving the key out, which is an argument error.
Json views(std::initializer_list<Json> list) { return Json{{"views", Json(list)}}; }

// Adds log capture and a text form of the recorded operations to the program fixture, so that
// tests can compare whole calls at once.
class WidgetsTest : public test::ProgramTest {
 protected:
  // The sink holds a pointer to this fixture and must not outlive it. The lock allows messages to
  // arrive from another thread than the one running the test.
  WidgetsTest() {
    log::set_sink([this](log::Level, const std::string&, const std::string& message) {
      std::lock_guard<std::mutex> g(log_lock);
      logs.push_back(message);
    });
  }
  // The sink is replaced before the members it writes to are destroyed, since a destructor's body
  // runs ahead of member and base destruction.
  ~WidgetsTest() override { log::set_sink({}); }

  // The web-view operations of one command; "error: <text>" when it was rejected.
  std::vector<std::string> run(const std::string& command, const Json& args) {
    // Without this the operations of earlier calls in the same test would show up in the result.
    fake.clear_ops();
    auto [good, value] = fake.invoke(command, args);
    std::vector<std::string> out;
    // The error goes first and any recorded operations follow it, so an expected list holding just
    // the error also proves that the call made none of the described changes.
    if (!good) out.push_back("error: " + value.get<std::string>());
    for (const auto& op : fake.ops())
      if (auto line = describe(op)) out.push_back(*line);
    return out;
  }
  std::vector<std::string> apply(const Json& args) { return run("widgets_apply", args); }

  // Compares whole messages, not parts, among all those gathered since the test began. It takes
  // log_lock itself, so a caller must not already hold it.
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> g(log_lock);
    for (const auto& l : logs)
      if (l == text) return true;
    return false;
  }

  std::mutex log_lock;
  std::vector<std::string> logs;
};

using Ops = std::vector<std::string>;

// A table of call sequences. The steps of a case share state, so the second step of "create, then
// nothing changed" expects no operations because the first has already put the view in that state.
TEST_F(WidgetsTest, ApplySequences) {
  const std::string A = "http://a.test/";
  const Json base = view("w1", A);
  struct Step {
    Json args;
    Ops ops;
  };
  struct Case {
    const char* name;
    // Sets up the fake shell before the first step; nullptr when the defaults will do.
    std::function<void(shell::FakeShell&)> prepare;
    std::vector<Step> steps;
  };
  // Two bounds rules show up in the numbers. Zoom is held within 0.25 to 5: 0.1 becomes 0.25, 7
  // becomes 5, and 9 then causes nothing because it also ends at 5. A new view is at least 1 by 1,
  // so width 0 and height -3 become 1 and 1, but an existing view may be resized to width 0.
  const std::vector<Case> cases = {
      {"create, then nothing changed",
       nullptr,
       {{views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}}, {views({base}), {}}}},
      {"move and resize",
       nullptr,
       {{views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}},
        {views({view("w1", A, {{"x", 5.5}, {"height", 70}})}), {"bounds widget-w1 5.5,0,100,70"}},
        {views({view("w1", A, {{"x", 5.5}, {"height", 70}, {"width", 0}})}), {"bounds widget-w1 5.5,0,0,70"}},
        {views({view("w1", A, {{"x", 5.5}, {"height", 90}, {"width", 0}})}), {"bounds widget-w1 5.5,0,0,90"}}}},
      {"hide and show",
       nullptr,
       {{views({view("w1", A, {{"visible", false}})}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0", "hide widget-w1"}},
        {views({base}), {"show widget-w1"}}}},
      {"zoom clamped on both sides",
       nullptr,
       {{views({view("w1", A, {{"zoom", 0.1}})}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0", "zoom widget-w1 0.25"}},
        {views({view("w1", A, {{"zoom", 7}})}), {"zoom widget-w1 5"}},
        {views({view("w1", A, {{"zoom", 9}})}), {}}}},
      {"a new view 0 wide is made 1 wide",
       nullptr,
       {{views({view("w1", A, {{"width", 0}, {"height", -3}})}), {"add widget-w1 " + A + " 0,0,1,1 scripts=0"}}}},
      {"address change navigates",
       nullptr,
       {{views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}},
        {views({view("w1", " http://B.test/x ")}), {"navigate widget-w1 http://b.test/x"}}}},
      {"switch change recreates the view",
       nullptr,
       {{views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}},
        {views({view("w1", A, {{"suppressPopups", true}})}), {"close widget-w1", "add widget-w1 " + A + " 0,0,100,50 scripts=1"}},
        {views({view("w1", A, {{"suppressPopups", true}, {"autoReload", true}})}),
         {"close widget-w1", "add widget-w1 " + A + " 0,0,100,50 scripts=2"}}}},
      {"33 views are refused and nothing changes",
       nullptr,
       {{views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}},
        {[&] {
           // One more view than the limit of 32. The list leaves out w1, which is open, so the
           // absence of a close line in the result shows that the refusal comes before any view is
           // removed.
           Json list = Json::array();
           for (int i = 0; i < 33; ++i) list.push_back(view("v" + std::to_string(i), A, {{"x", 9}}));
           return Json{{"views", list}};
         }(),
         {"error: too many widgets: 33 (max 32)"}}}},
      {"invalid id and ftp are skipped, and their views closed",
       nullptr,
       {{views({base, view("w2", A)}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0", "add widget-w2 " + A + " 0,0,100,50 scripts=0"}},
        {views({view("w1", "ftp://a.test/"), view("bad id", A), view("w2", "http://a b/")}),
         {"close widget-w1", "close widget-w2"}}}},
      {"an empty list closes every child view",
       nullptr,
       {{views({base, view("w2", A)}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0", "add widget-w2 " + A + " 0,0,100,50 scripts=0"}},
        {views({}), {"close widget-w1", "close widget-w2"}},
        {views({base}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}}}},
      {"vertical offset from the viewport",
       [](shell::FakeShell& f) {
         // The inner height is 800 and the page reports 772, so the 28 left over moves the view
         // down: y 10 becomes 38. The scale of 2 must not enter the result. A reported height of 0
         // gives no offset, and neither does a missing viewport, so the last step changes nothing.
         f.windows["main"].scale = 2;
         f.windows["main"].inner = {1280, 800};  // 1600 physical pixels high
       },
       {{Json{{"views", {view("w1", A, {{"y", 10}})}}, {"viewport", {{"width", 1280}, {"height", 772}}}},
         {"add widget-w1 " + A + " 0,38,100,50 scripts=0"}},
        {Json{{"views", {view("w1", A, {{"y", 10}})}}, {"viewport", {{"width", 1280}, {"height", 0}}}},
         {"bounds widget-w1 0,10,100,50"}},
        {views({view("w1", A, {{"y", 10}})}), {}}}},
      {"scrollbar key accepted and refused",
       nullptr,
       {{Json{{"views", {base}}, {"scrollbar", {{"thumb", " #abc "}, {"mode", "dark"}}}}, {"add widget-w1 " + A + " 0,0,100,50 scripts=1"}},
        {Json{{"views", {base}}, {"scrollbar", {{"thumb", "#abc"}, {"mode", "dark"}}}}, {}},
        {Json{{"views", {base}}, {"scrollbar", {{"thumb", "rgb(1, 2, 3)"}, {"mode", "Dark"}}}}, {"eval widget-w1"}},
        {Json{{"views", {base, view("w2", A)}}, {"scrollbar", {{"thumb", "a-b"}, {"mode", "dark"}}}},
         {"add widget-w2 " + A + " 0,0,100,50 scripts=0"}},
        {Json{{"views", {base, view("w2", A)}}, {"scrollbar", {{"thumb", "#fff"}, {"mode", "light"}}}},
         {"eval widget-w1", "eval widget-w2"}}}},
      {"the same id twice: the second wins",
       nullptr,
       {{views({base, view("w1", A, {{"x", 20}})}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0", "bounds widget-w1 20,0,100,50"}},
        {views({view("w1", A, {{"x", 20}})}), {}}}},
      {"a usable token starts blank, then loads with the header",
       nullptr,
       {{views({view("w1", A, {{"xToken", " tok "}})}),
         {"add widget-w1 about:blank 0,0,100,50 scripts=0", "load widget-w1 " + A + " [X-Custom-Auth-Token]"}},
        // The rule follows the configured address to its new host.
        {views({view("w1", "http://other.test/", {{"xToken", " tok "}})}),
         {"load widget-w1 http://other.test/ [X-Custom-Auth-Token]"}},
        {views({view("w1", A, {{"xToken", ""}})}), {"load widget-w1 " + A + " []"}}}},
      {"a rejected token is never sent",
       nullptr,
       {{views({view("w1", A, {{"xToken", "a\tb"}})}), {"add widget-w1 " + A + " 0,0,100,50 scripts=0"}},
        {views({view("w1", A, {{"xToken", "k\xc3\xa4se"}})}), {"navigate widget-w1 " + A}}}},
      {"a failed creation stores nothing and is tried again",
       [](shell::FakeShell& f) { f.failures["add_child_webview"] = "no room"; },
       {{views({base}), {}}, {views({base}), {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases reuse the id w1, so a view or record left by the previous case would turn the expected
    // add into an update or into nothing.
    ok("widgets_close_all");
    // Puts back the scale and inner size a previous case may have changed.
    fake.windows["main"] = shell::FakeWindow{};
    fake.failures.clear();
    // Has to come after the resets above, which would otherwise wipe out what it sets.
    if (c.prepare) c.prepare(fake);
    int n = 0;
    for (const auto& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(++n));
      // A mismatch does not stop the case, and since steps build on each other, one wrong step can
      // make later ones fail too. Look at the lowest step number first.
      EXPECT_EQ(apply(step.args), step.ops);
    }
  }
}

// Turns on every source of scripts at once to fix their order: popup hiding, then scrollbar, then
// reload. The address is given without a path, and the log line shows it in normal form with the
// slash.
TEST_F(WidgetsTest, NewViewsGetUserAgentAndScriptsInOrder) {
  fake.windows["main"] = shell::FakeWindow{};
  apply(Json{{"views", {view("w1", "https://a.test", {{"suppressPopups", true}, {"autoReload", true}})}},
             {"scrollbar", {{"thumb", "#123456"}, {"mode", "dark"}}}});
  const auto& v = fake.webviews.at("widget-w1");
  EXPECT_EQ(v.user_agent, widgets::USER_AGENT);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(v.scripts.size(), 3u);
  EXPECT_EQ(v.scripts[0], widgets::POPUP_HIDING_SCRIPT);
  EXPECT_EQ(v.scripts[1], widgets::scrollbar_script("dark", "#123456"));
  // 15 minutes are 15 * 60 * 1000 = 900000 milliseconds.
  EXPECT_EQ(v.scripts[2], "setTimeout(function(){location.reload();},900000);");  // 15 minutes by default
  EXPECT_TRUE(logged("widget w1 created -> https://a.test/"));
}

// Takes the token through a successful load, a refusal, a failing load and a reload, then searches
// everything logged on the way.
TEST_F(WidgetsTest, TokenIsSentTrimmedAndNeverLogged) {
  const std::string token = "Sup3r-S3cret";
  apply(views({view("w1", "http://a.test/", {{"xToken", "  " + token + "  "}})}));
  EXPECT_EQ(fake.webviews.at("widget-w1").last_headers,
            (req_headers::Headers{{"X-Custom-Auth-Token", token}}));
  // A control character is not white space to be trimmed, so it makes the token unusable. The
  // message names the widget and the reason but not the value.
  apply(views({view("w1", "http://b.test/", {{"xToken", token + "\x01"}})}));
  EXPECT_TRUE(logged("widget w1: X-Token holds characters an HTTP header cannot carry — not sent"));
  fake.failures["load_with_headers"] = "boom " + token;  // even a shell text naming it is not passed on
  apply(views({view("w1", "http://a.test/", {{"xToken", token}})}));
  ok("widget_reload", Json{{"id", "w1"}});
  // The lock is held to the end of the test, so nothing below may call logged or run a command
  // that logs: std::mutex is not recursive.
  std::lock_guard<std::mutex> g(log_lock);
  // With no messages the loop would check nothing and still pass.
  ASSERT_FALSE(logs.empty());
  for (const auto& line : logs) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

// Token, address and thumb colour are trimmed of Unicode white space (no-break, em and
// ideographic spaces), not only of ASCII blanks.
TEST_F(WidgetsTest, TrimsUnicodeWhiteSpace) {
  const std::string nbsp = "\xC2\xA0", em = "\xE2\x80\x83", ideographic = "\xE3\x80\x80";
  int n = 0;
  // The second padding mixes an em space, an ASCII blank and a no-break space, so trimming has to
  // go on across different kinds of white space.
  for (const std::string& pad : {nbsp, em + " " + nbsp, ideographic}) {
    // A fresh id makes each round create a new view, so the scripts and headers checked below come
    // from this round and not from an update of the last one.
    std::string id = "w" + std::to_string(++n);
    apply(Json{{"views", {view(id, pad + "http://a.test/page" + pad, {{"xToken", pad + "t0ken" + pad}})}},
               {"scrollbar", {{"thumb", pad + "#abcdef" + pad}, {"mode", "dark"}}}});
    const auto& v = fake.webviews.at("widget-" + id);
    EXPECT_EQ(v.url, "http://a.test/page") << id;
    EXPECT_EQ(v.last_headers, (req_headers::Headers{{"X-Custom-Auth-Token", "t0ken"}})) << id;
    // The scrollbar script is the only one expected; a token adds a header but no script.
    ASSERT_EQ(v.scripts.size(), 1u) << id;
    EXPECT_EQ(v.scripts[0], widgets::scrollbar_script("dark", "#abcdef")) << id;
  }
}

TEST_F(WidgetsTest, RecreateWaitsForTheOldViewAndFallsBackToUpdate) {
  const std::string A = "http://a.test/";
  apply(views({view("w1", A)}));
  // Longer than the 1 s the apply waits for the closed view to go, so the wait runs out.
  fake.close_linger = std::chrono::milliseconds(1300);
  // The old view is still there after 1 s: it is updated as a view without a record.
  EXPECT_EQ(apply(views({view("w1", A, {{"autoReload", true}})})),
            (Ops{"close widget-w1", "navigate widget-w1 " + A, "bounds widget-w1 0,0,100,50", "show widget-w1",
                 "zoom widget-w1 1"}));
  // The condition is always false, so this pumps for the full 400 ms. Together with the 1 s
  // already waited that makes about 1400 ms, past the 1300 ms linger, and the old view is gone.
  // The next apply can then create the view with its reload script.
  fake.pump_until([] { return false; }, 400);
  EXPECT_EQ(apply(views({view("w1", A, {{"autoReload", true}})})), (Ops{"add widget-w1 " + A + " 0,0,100,50 scripts=1"}));
}

// The view lingers for 700 ms against a wait of 500 ms. The overrun is reported only in the log:
// the call itself succeeds, and its list holds just the close.
TEST_F(WidgetsTest, RemovalWaitsAndReportsAViewThatStays) {
  apply(views({view("w1", "http://a.test/")}));
  fake.close_linger = std::chrono::milliseconds(700);
  EXPECT_EQ(apply(views({})), Ops{"close widget-w1"});
  EXPECT_TRUE(logged("widget widget-w1: still present 500 ms after close"));
}

TEST_F(WidgetsTest, SetAllVisibleFollowsIntoTheRecords) {
  apply(views({view("w1", "http://a.test/"), view("w2", "http://a.test/", {{"visible", false}})}));
  // Both views get a hide, although w2 is hidden already; the command does not skip views by their
  // recorded state.
  EXPECT_EQ(run("widgets_set_all_visible", Json{{"visible", false}}), (Ops{"hide widget-w1", "hide widget-w2"}));
  // The records follow the views: the next apply shows only the views it wants visible.
  EXPECT_EQ(apply(views({view("w1", "http://a.test/"), view("w2", "http://a.test/", {{"visible", false}})})),
            Ops{"show widget-w1"});
}

// Follows reload and address lookup through an invalid id, a closed widget, a view with and
// without a token, a page that has changed host, and a shell that cannot tell the address.
TEST_F(WidgetsTest, ReloadAndCurrentUrl) {
  // The id is quoted in the message with its inner quote escaped, so a"b appears as "a\"b".
  EXPECT_EQ(err("widget_reload", Json{{"id", "a\"b"}}), "invalid widget id \"a\\\"b\"");
  EXPECT_EQ(err("widget_current_url", Json{{"id", std::string(65, 'a')}}), "invalid widget id \"" + std::string(65, 'a') + "\"");
  // The id is well formed, so this is a different error from the two above.
  EXPECT_EQ(err("widget_reload", Json{{"id", "w9"}}), "widget w9 is not open");
  apply(views({view("w1", "http://a.test/"), view("w2", "https://t.test/p", {{"xToken", "tok"}})}));
  EXPECT_EQ(run("widget_reload", Json{{"id", "w1"}}), Ops{"reload widget-w1"});
  // With a token, reload becomes a load of the current address so that the header goes along; w1
  // has none and gets a plain reload.
  EXPECT_EQ(run("widget_reload", Json{{"id", "w2"}}), Ops{"load widget-w2 https://t.test/p [X-Custom-Auth-Token]"});
  fake.webviews.at("widget-w2").url = "https://elsewhere.test/q";  // the page moved to another host
  // The header belongs to the host of the configured address, t.test. The page is now on
  // elsewhere.test, so the current page is loaded again with no headers.
  EXPECT_EQ(run("widget_reload", Json{{"id", "w2"}}), Ops{"load widget-w2 https://elsewhere.test/q []"});
  fake.webviews.at("widget-w1").url = "HTTP://A.test:80/x";
  // The address comes back in normal form: lower case scheme and host, and no default port 80.
  EXPECT_EQ(ok("widget_current_url", Json{{"id", "w1"}}), Json("http://a.test/x"));
  // From here the shell cannot give an address. Asking for it passes the shell's error on, while
  // reload falls back to a plain reload without the header.
  fake.failures["current_url"] = "no page";
  EXPECT_EQ(err("widget_current_url", Json{{"id", "w1"}}), "no page");
  EXPECT_EQ(run("widget_reload", Json{{"id", "w2"}}), Ops{"reload widget-w2"});
}

TEST_F(WidgetsTest, CloseAllClearsViewsRecordsAndRules) {
  // The token on w1 gives the rules something to clear; without it the check for empty rules would
  // prove little.
  apply(views({view("w1", "http://a.test/", {{"xToken", "tok"}}), view("w2", "http://a.test/")}));
  EXPECT_EQ(run("widgets_close_all", Json::object()), (Ops{"close widget-w1", "close widget-w2"}));
  EXPECT_TRUE(program.app.widgets->applied.empty());
  EXPECT_TRUE(program.app.widgets->rules.empty());
}

// One bad argument rejects the call before any view is touched: in several rows w1 is valid, yet
// the expected list holds only the error and no add line.
TEST_F(WidgetsTest, ArgumentErrorsFailTheWholeCall) {
  struct Case {
    Json args;
    std::string text;
  } cases[] = {
      {Json::object(), "invalid args `views` for command `widgets_apply`: command widgets_apply missing required key views"},
      {[] {
         Json v = view("w1", "http://a.test/");
         // Assigned directly because a null passed through the patch of view would remove the key
         // instead of setting it.
         v["xToken"] = nullptr;
         return Json{{"views", {v}}};
       }(),
       "invalid args `views` for command `widgets_apply`: invalid type: null, expected a string"},
      {Json{{"views", {view("w1", "http://a.test/"), Json{{"id", "w2"}}}}},
       "invalid args `views` for command `widgets_apply`: missing field `url`"},
      {Json{{"views", {view("w1", "http://a.test/", {{"visible", 1}})}}},
       "invalid args `views` for command `widgets_apply`: invalid type: integer `1`, expected a boolean"},
      {Json{{"views", Json::array()}, {"viewport", {{"width", 5}}}},
       "invalid args `viewport` for command `widgets_apply`: missing field `height`"},
      {Json{{"views", Json::array()}, {"scrollbar", 3}},
       "invalid args `scrollbar` for command `widgets_apply`: invalid type: integer `3`, expected struct ScrollbarTheme"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.args), Ops{"error: " + c.text}) << c.args.dump();
  // A record may come as an array of its values in table order.
  EXPECT_EQ(apply(Json{{"views", {{"w9", "http://a.test/", 1, 2, 3, 4, true, 1, false, false, ""}}},
                       {"viewport", {1280, 800}}, {"scrollbar", {"#fff", "light"}}}),
            Ops{"add widget-w9 http://a.test/ 1,2,3,4 scripts=1"});
  // The first value of the array became the id. Its two switches are false, so the single script
  // counted above is the scrollbar one.
  EXPECT_TRUE(fake.webviews.count("widget-w9"));
}

TEST_F(WidgetsTest, PoisonedLocks) {
  apply(views({view("w1", "http://a.test/", {{"xToken", "tok"}})}));
  auto& state = *program.app.widgets;
  // Throwing while the guard is alive destroys it during unwinding, which marks the mutex as
  // poisoned. The exception is caught here, so only the mark remains.
  auto poison = [](PoisonMutex& m) {
    try {
      auto g = m.lock();
      throw std::runtime_error("a task failed");
    } catch (const std::exception&) {
    }
  };
  // The two inner locks are poisoned first and apply_lock is left alone until later, so the
  // rejected apply below must come from one of these two.
  poison(state.rules_lock);
  poison(state.applied_lock);
  // widget_reload, widget_current_url and widgets_close_all never reject for a poisoned lock.
  EXPECT_EQ(run("widget_reload", Json{{"id", "w1"}}), Ops{"load widget-w1 http://a.test/ [X-Custom-Auth-Token]"});
  EXPECT_EQ(ok("widget_current_url", Json{{"id", "w1"}}), Json("http://a.test/"));
  EXPECT_EQ(apply(views({view("w1", "http://a.test/")})), Ops{"error: poisoned lock: another task failed inside"});
  // Now the outer lock is poisoned too, and both commands that take it are rejected with the same
  // text.
  poison(state.apply_lock);
  EXPECT_EQ(err("widgets_apply", views({})), POISONED_LOCK);
  EXPECT_EQ(err("widgets_set_all_visible", Json{{"visible", true}}), POISONED_LOCK);
  // The view is still open after the rejected calls, and closing everything works in spite of all
  // three poisoned locks.
  EXPECT_EQ(run("widgets_close_all", Json::object()), Ops{"close widget-w1"});
}

TEST_F(WidgetsTest, AnUnchangedApplyWaitsForTheApplyHeldAndRejectsForAPoisonedLock) {
  Json same = views({view("w1", "http://a.test/")});
  // Creates the view, so that repeating the same arguments later leaves nothing to change.
  apply(same);
  auto& state = *program.app.widgets;
  // Atomic because the holder thread writes both flags while the test thread reads them.
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    auto g = state.apply_lock.lock();
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Set while the lock is still held; the guard lets go only at the end of the lambda. A caller
    // that got the lock after this thread therefore sees true.
    released = true;
  });
  while (!held) std::this_thread::yield();
  // The loop above has made sure that the lock is taken, so this call meets a held lock even
  // though it has nothing to do.
  EXPECT_EQ(apply(same), Ops{});
  EXPECT_TRUE(released);  // answered only once the other apply let go
  // Must come before the test ends: destroying a joinable std::thread terminates the program, and
  // the lambda refers to local variables.
  holder.join();
  // Poisons the lock on the test thread, now that the holder has released it. The guard belongs to
  // the try block, so it is destroyed before the handler runs.
  try {
    auto g = state.apply_lock.lock();
    throw std::runtime_error("a task failed");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(apply(same), Ops{"error: poisoned lock: another task failed inside"});
}

// Rebuilds the long popup script from its parts, so a failure points at a changed selector, order
// or wrapper. Changing the script means changing its length and the lists here as well.
TEST(PageScripts, FixedTexts) {
  EXPECT_EQ(widgets::USER_AGENT.size(), 117u);
  EXPECT_EQ(widgets::USER_AGENT,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/155.0.0.0 Safari/537.36");
  EXPECT_EQ(widgets::POPUP_HIDING_SCRIPT.size(), 1388u);
  // The hiding rule's selectors, family by family and in this order; a word gives an id and a
  // class selector.
  std::vector<std::string> selectors = {
      "#onetrust-banner-sdk", "#onetrust-consent-sdk", ".onetrust-pc-dark-filter", "#CybotCookiebotDialog",
      "#CybotCookiebotDialogBodyUnderlay", ".qc-cmp2-container", "#qc-cmp2-container", ".qc-cmp-cleanslate",
      "#didomi-host", ".didomi-popup-open", ".didomi-consent-popup-backdrop", "[id*=usercentrics i]",
      "[class*=usercentrics i]", "#cmpwrapper", "#truste-consent-track", "#trustarc-banner-overlay",
      ".truste_overlay", ".truste_box_overlay", ".cc-window", ".cc-banner", "#cookie-law-info-bar",
      ".cli-bar-popup", "#cmplz-cookiebanner-container", ".cmplz-cookiebanner", "#BorlabsCookieBox", "#buorg"};
  // Each word adds two selectors, id first and then class, and the i makes the match ignore case.
  // For example, popup gives [id*=popup i] and [class*=popup i].
  auto words = [&](std::initializer_list<const char*> list) {
    for (std::string w : list) {
      selectors.push_back("[id*=" + w + " i]");
      selectors.push_back("[class*=" + w + " i]");
    }
  };
  words({"cookie-consent", "cookie-banner", "cookie-notice", "gdpr-consent", "gdpr-banner", "outdated-browser",
         "browser-warning", "unsupported-browser", "browser-update"});
  selectors.insert(selectors.end(), {"[role=dialog]", "[role=alertdialog]", "[aria-modal=true]"});
  words({"modal", "overlay", "popup", "lightbox"});
  // 26 named selectors, 9 words giving 18, 3 dialog attributes and 4 words giving 8 make 55.
  ASSERT_EQ(selectors.size(), 55u);
  std::string style;
  // Joined with commas into the selector list of a single CSS rule, where one invalid selector
  // would make the browser drop the whole rule.
  for (const auto& sel : selectors) style += (style.empty() ? "" : ",") + sel;
  // The second rule lets the page scroll again when it has locked scrolling behind a dialog. The
  // style holds no single quote, since it is placed inside a single-quoted script string.
  style += "{display:none!important}html,body{overflow:auto!important}";
  // The script tries again by timer while the document has neither head nor root element, because
  // it can run before either exists.
  EXPECT_EQ(widgets::POPUP_HIDING_SCRIPT,
            "!function(){var c='" + style +
                "';function a(){var p=document.head||document.documentElement;if(!p)return setTimeout(a,0);"
                "var s=document.createElement('style');s.textContent=c;p.appendChild(s)}a()}()");
  EXPECT_EQ(widgets::reload_script(60000), "setTimeout(function(){location.reload();},60000);");
  // Only fragments are compared here: the mode has to reach color-scheme, and the thumb colour has
  // to come before a transparent track.
  auto s = widgets::scrollbar_script("light", "rgb(1, 2, 3)");
  EXPECT_NE(s.find(":root{color-scheme:light!important}"), std::string::npos);
  EXPECT_NE(s.find("scrollbar-color:rgb(1, 2, 3) transparent"), std::string::npos);
  EXPECT_NE(s.find("\"vl-widget-scrollbar\""), std::string::npos);
}

}  // namespace
}  // namespace velmorant
