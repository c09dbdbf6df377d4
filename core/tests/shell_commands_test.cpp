/*
 * Drives the window commands and the close handshake against a fake shell, mostly through the
 * program fixture: a test sets the fake's windows, settings file or forced failures, sends a
 * command or window event, then reads back the answer, emitted events and exit code. Two flags are
 * process-wide and outlive a test, the one for the main window having been shown and the one for a
 * close under way, so tests that depend on their starting value set it first. The watchdog tests
 * run in real time and pump the fake's loop while they wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/window_events.h"
#include "startup_guard/startup_guard.h"
#include "support/local_files.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::ProgramTest;

// Writes the text as it stands, so that a case can also supply broken JSON.
void write_settings(const test::TempHome& home, const std::string& text) {
  fs::create_directories(home.settings_dir());
  std::ofstream(home.settings_dir() / "settings.json") << text;
}

// Full screen needs the JSON boolean true: the string "true", the number 1, a wrongly shaped
// section and unparsable settings all leave the window as it is, and the command still succeeds.
TEST_F(ProgramTest, ShowMainWindowEntersFullscreenOnlyForTrue) {
  struct Case {
    const char* settings;
    bool fullscreen;
  } cases[] = {
      {R"({"system": {"startFullscreen": true}})", true},  {R"({"system": {"startFullscreen": "true"}})", false},
      {R"({"system": {"startFullscreen": 1}})", false},    {R"({"system": true})", false},
      {"{", false},                                         {"{}", false},
  };
  for (const auto& c : cases) {
    write_settings(home, c.settings);
    // A new window for each case, so that full screen from an earlier one does not carry over.
    fake.windows["main"] = shell::FakeWindow{};
    EXPECT_EQ(ok("show_main_window"), Json(nullptr));
    EXPECT_TRUE(fake.windows["main"].visible);
    EXPECT_TRUE(fake.windows["main"].focused);
    EXPECT_EQ(fake.windows["main"].fullscreen, c.fullscreen) << c.settings;
  }
  EXPECT_TRUE(startup_guard::MAIN_SHOWN.load());
}

TEST_F(ProgramTest, ShowMainWindowFailures) {
  // Other tests set this process-wide flag, so it is cleared before checking that a failed focus
  // leaves it unset.
  startup_guard::MAIN_SHOWN = false;
  fake.failures["focus_window"] = "focus refused";
  EXPECT_EQ(err("show_main_window"), "focus refused");
  EXPECT_FALSE(startup_guard::MAIN_SHOWN.load());
  fake.failures.clear();
  write_settings(home, R"({"system": {"startFullscreen": true}})");
  // Full screen is optional where focus is not: its failure neither fails the command nor keeps
  // the window from counting as shown.
  fake.failures["set_fullscreen"] = "no window manager";
  EXPECT_EQ(ok("show_main_window"), Json(nullptr));  // only logged
  EXPECT_TRUE(startup_guard::MAIN_SHOWN.load());
  fake.windows.erase("main");
  EXPECT_EQ(err("show_main_window"), "main window not found");
}

TEST_F(ProgramTest, OpenUrlStartsTheOpenerWithoutAShell) {
  fs::path bin = home.path() / "bin";
  fs::create_directories(bin);
  fs::path record = home.path() / "opened";
  {
    // The inner block closes the stream, so the script is complete on disk before anything runs
    // it.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" << record.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::string old_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  for (const char* bad : {"HTTP://x", " https://x", "file:///etc/passwd", "javascript:alert(1)", "ftp://x"})
    EXPECT_EQ(err("open_url", Json{{"url", bad}}), "only http(s) URLs are allowed") << bad;
  EXPECT_EQ(ok("open_url", Json{{"url", "http://"}}), Json(nullptr));
  EXPECT_EQ(ok("open_url", Json{{"url", "https://a.example/?q=$(touch x);`id`"}}), Json(nullptr));
  // Both openers run in the background: wait until both have written their line.
  std::string all;
  // Two runs of two lines make four line ends; the wait gives up after 1000 rounds of 10 ms, about
  // ten seconds.
  for (int i = 0; i < 1000; ++i) {
    all = test::slurp(record);
    if (std::count(all.begin(), all.end(), '\n') >= 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_NE(all.find("1\nhttp://\n"), std::string::npos) << all;
  EXPECT_NE(all.find("1\nhttps://a.example/?q=$(touch x);`id`\n"), std::string::npos) << all;
}

TEST_F(ProgramTest, ToggleFullscreenAnswersTheReportedState) {
  EXPECT_EQ(ok("toggle_fullscreen"), Json(true));
  EXPECT_EQ(ok("toggle_fullscreen"), Json(false));
  // A window manager that refuses: the answer is what the window reports, not what was asked.
  fake.failures["set_fullscreen"] = "refused";
  EXPECT_EQ(err("toggle_fullscreen"), "refused");
  EXPECT_FALSE(fake.windows["main"].fullscreen);
}

TEST_F(ProgramTest, FlushCompleteExitsWithZero) {
  EXPECT_EQ(ok("flush_complete"), Json(nullptr));
  EXPECT_EQ(fake.exit_code(), 0);
}

TEST_F(ProgramTest, ExitFullscreenItemFollowsTheWindow) {
  ASSERT_EQ(fake.menu_bar.submenus[2].text, "View");
  const auto& item = fake.menu_bar.submenus[2].items.back();
  EXPECT_EQ(item.id, "fs_exit");
  EXPECT_EQ(item.text, "Exit Fullscreen");
  EXPECT_EQ(item.accelerator, "Escape");
  EXPECT_FALSE(fake.menu_enabled["fs_exit"]);
  // Changing the fake's state alone tells the program nothing; the resize event is what makes it
  // look again and update the menu item.
  fake.windows["main"].fullscreen = true;
  fake.window_event("main", shell::WindowEvent::Resized);
  EXPECT_TRUE(fake.menu_enabled["fs_exit"]);
  fake.windows["main"].fullscreen = false;
  fake.window_event("main", shell::WindowEvent::Resized);
  EXPECT_FALSE(fake.menu_enabled["fs_exit"]);
  // A click on an unrelated item must emit nothing, which is why exactly one event is expected
  // below.
  fake.menu_click("other");
  fake.menu_click("fs_exit");
  auto events = fake.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(std::string("menu://key"), Json("Escape")));
}

TEST(Menu, ViewSubmenuIsAddedWhenMissing) {
  // A shell whose default menu bar has File alone, so the installer has to append the View submenu
  // itself.
  struct NoView : shell::FakeShell {
    shell::MenuBar default_menu_bar() override { return shell::MenuBar{{{"File", {}, true}}}; }
  } bare;
  Runtime runtime;
  App app{bare, runtime};
  window_events::install_fullscreen_menu(app);
  ASSERT_EQ(bare.menu_bar.submenus.size(), 2u);
  EXPECT_EQ(bare.menu_bar.submenus[1].text, "View");
  EXPECT_EQ(bare.menu_bar.submenus[1].items.size(), 1u);
}

// The handshake's state is process-wide: each test starts with no close under way.
TEST_F(ProgramTest, CloseHandshake) {
  window_events::CLOSING = false;
  // The first request is held back and the page is told to flush. The second finds the close
  // already under way and is let through without an exit code being set.
  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::HoldBack);
  auto events = fake.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "app://flush");
  EXPECT_TRUE(events[0].second.is_null());
  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::Allow);
  EXPECT_FALSE(fake.exit_code());
  // No answer from the page: the close watchdog exits with 0 after one second.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(fake.pump_until([&] { return fake.exit_code().has_value(); }, 3000));
  // The watchdog's second is checked with 100 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(fake.exit_code(), 0);
}

// The page asks the user about settings it could not save: the watchdog waits for the answer,
// and a second close request still closes at once.
TEST_F(ProgramTest, CloseWatchdogWaitsWhileTheCloseDialogIsOpen) {
  window_events::CLOSING = false;
  // Outside a close the dialog's reports change nothing.
  EXPECT_EQ(ok("close_dialog", Json{{"open", false}}), Json(nullptr));
  EXPECT_FALSE(window_events::CLOSING.load());
  EXPECT_EQ(err("close_dialog"), "invalid args `open` for command `close_dialog`: command close_dialog missing required key open");

  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::HoldBack);
  EXPECT_EQ(ok("close_dialog", Json{{"open", true}}), Json(nullptr));
  // Well past the watchdog's second, the process still runs.
  EXPECT_FALSE(fake.pump_until([&] { return fake.exit_code().has_value(); }, 2500));
  // An open dialog holds off the watchdog, not the user: the close still counts as under way, so
  // the second request is allowed.
  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::Allow);
  // Closing anyway is the page's flush_complete.
  EXPECT_EQ(ok("flush_complete"), Json(nullptr));
  EXPECT_EQ(fake.exit_code(), 0);
}

// The user keeps the window open: the close is called off, and the next close request starts the
// handshake afresh, its own watchdog counted from it.
TEST_F(ProgramTest, KeepingTheWindowOpenCallsTheCloseOff) {
  window_events::CLOSING = false;
  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::HoldBack);
  EXPECT_EQ(ok("close_dialog", Json{{"open", true}}), Json(nullptr));
  // Reporting the dialog closed during a close clears the flag. Without that, the next request
  // would be taken for a second one and allowed at once, with no flush.
  EXPECT_EQ(ok("close_dialog", Json{{"open", false}}), Json(nullptr));
  EXPECT_FALSE(window_events::CLOSING.load());
  // These 600 ms place the two watchdogs apart: the first is due about 400 ms after the second
  // request, the second a full second after it. An exit caused by the first would therefore fail
  // the 900 ms bound below.
  EXPECT_FALSE(fake.pump_until([&] { return fake.exit_code().has_value(); }, 600));

  auto second = std::chrono::steady_clock::now();
  EXPECT_EQ(fake.window_event("main", shell::WindowEvent::CloseRequested), shell::CloseDecision::HoldBack);
  auto events = fake.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].first, "app://flush");
  // The first close's watchdog, due meanwhile, leaves this close alone; its own ends it.
  EXPECT_TRUE(fake.pump_until([&] { return fake.exit_code().has_value(); }, 3000));
  EXPECT_GE(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(900));
  EXPECT_EQ(fake.exit_code(), 0);
}

TEST(StartupGuard, MessageNamesTheProductAndTheWait) {
  std::string m = startup_guard::message("Velmorant Dashboard", 45);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(m.rfind("Velmorant Dashboard could not bring up its window within 45 seconds and will close.\n\n", 0), 0u);
  EXPECT_NE(m.find("WebKitGTK"), std::string::npos);
}

}  // namespace
}  // namespace velmorant
